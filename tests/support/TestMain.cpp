#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The test thread is the message thread: events published here are delivered at once.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
