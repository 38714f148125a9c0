/*
 * Drives one processor from three threads at once for a fixed time: a render thread feeding
 * note-ons, an automation thread setting parameter values, and the test thread changing slot types
 * and pumping the message loop. The threads share only the stop flag and two result atomics, so
 * the render thread never fails the test itself; it raises the non-finite flag, and the checks run
 * after both threads are joined.
 */
#include "ProcessorFixture.h"

#include <atomic>
#include <random>
#include <thread>

namespace
{
// Wall-clock length of the type-change loop; the other two threads run until it ends and stop is
// set.
constexpr int kStressMilliseconds = 3000;
} // namespace

using ConcurrencyStress = ProcessorFixture;

// The audio thread renders dense MIDI while the message thread changes slot types and a host
// thread automates parameters: nothing may crash, deadlock or produce non-finite output.
TEST_F (ConcurrencyStress, RenderWhileTypesAndParametersChange)
{
    std::atomic<bool> stop { false };
    std::atomic<long> blocksRendered { 0 };
    std::atomic<bool> nonFinite { false };

    std::thread audio ([&]
                       {
                           // 32 channels of 256 samples, though only the first two channels are
                           // checked for non-finite values.
                           juce::AudioBuffer<float> out (32, 256);
                           juce::MidiBuffer midi;
                           int note = 0;

                           while (! stop.load())
                           {
                               midi.clear();
                               // Eight note-ons 30 samples apart walk notes 36 to 59; the fourth
                               // block wraps, since 24 % 24 gives note 36 again.
                               for (int i = 0; i < 8; ++i)
                                   midi.addEvent (juce::MidiMessage::noteOn (1, 36 + (note++ % 24), 0.9f), i * 30);

                               processor->processBlock (out, midi);

                               for (int ch = 0; ch < 2; ++ch)
                                   for (int i = 0; i < out.getNumSamples(); ++i)
                                       if (! std::isfinite (out.getSample (ch, i)))
                                           nonFinite = true;

                               ++blocksRendered;
                           }
                       });

    std::thread automation ([&]
                            {
                                std::minstd_rand random (7);

                                while (! stop.load())
                                {
                                    // Values step by 1/999 across 0 to 1; the seed fixes the
                                    // sequence, not its interleaving with the other threads.
                                    const auto index = (int) (random() % 1150);
                                    processor->setParameterValue (index, (random() % 1000) / 999.0);
                                    std::this_thread::yield();
                                }
                            });

    auto& model = processor->getModel();
    std::minstd_rand random (11);
    const auto end = juce::Time::getMillisecondCounter() + kStressMilliseconds;

    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto slot = (int) (random() % 10);
        // Any of the first ten slots may get any type, including the type it already has.
        model.slotTable.setType (slot, (int) (random() % DrumType::kNumTypes));
        model.aggregator->publish (EventIds::kSlotTypesChanged, slot);
        // Queued events are delivered and the dispatch loop runs for up to 5 ms each round, so
        // each change is acted on while the other threads keep running.
        model.aggregator->deliverQueued();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    stop = true;
    audio.join();
    automation.join();

    // More than ten blocks shows the render thread kept running and did not stall for the whole
    // run.
    EXPECT_GT (blocksRendered.load(), 10);
    EXPECT_FALSE (nonFinite.load());
}
