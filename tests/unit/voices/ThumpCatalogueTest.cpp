/*
 * Checks the compiled-in thump catalogue. Each list (all, plain, hihat, snare, cymbal) must have a
 * fixed size and known first and last names. Name lookup must return the very bytes of the
 * matching embedded resource. Every stored record must decode through ThumpSamples into at least
 * kMinLength samples with a peak above 0 and at most 1.
 */
#include "PulsorResources.h"
#include "voices/thump/ThumpCatalogue.h"
#include "voices/thump/ThumpSamples.h"

#include <gtest/gtest.h>

TEST (ThumpCatalogue, ListsHoldTheirFamiliesUnderTheNamesTheChoosersShow)
{
    struct Case
    {
        // A reference to the catalogue's own list, so the checks read it rather than a copy.
        const std::vector<ThumpData>& list;
        size_t size;
        const char* first;
        const char* last;
    };

    for (auto& c : { Case { ThumpCatalogue::all(), 74, "cymbalthump_cymbal_11", "snarethump_snare7" },
                     Case { ThumpCatalogue::plain(), 45, "hihat_1", "snare_11" },
                     Case { ThumpCatalogue::hihat(), 7, "hat1", "hat7" },
                     Case { ThumpCatalogue::snare(), 7, "snare1", "snare7" },
                     Case { ThumpCatalogue::cymbal(), 11, "cymbal_11", "cymbal10" } })
    {
        SCOPED_TRACE (c.first);
        ASSERT_EQ (c.list.size(), c.size);
        EXPECT_EQ (c.list.front().getName(), c.first);
        EXPECT_EQ (c.list.back().getName(), c.last);
    }

    // The cymbal list's second entry is stored under a _stretched name; displayName shows it
    // without that suffix.
    EXPECT_EQ (ThumpCatalogue::cymbal()[1].getName(), "cymbal1_stretched");
    EXPECT_EQ (ThumpCatalogue::displayName ("cymbal1_stretched"), "cymbal1");
}

TEST (ThumpCatalogue, SelectingByNameFindsTheResource)
{
    int size = 0;
    // Resources are named with a _wav suffix, while catalogue names drop it.
    const auto* bytes = PulsorResources::getNamedResource ("kick_16_wav", size);
    const auto* record = ThumpCatalogue::findByName ("kick_16");

    ASSERT_NE (record, nullptr);
    // The record points at the resource's bytes rather than a copy of them.
    EXPECT_EQ (record->getData(), bytes);
    EXPECT_EQ (record->getSize(), (size_t) size);
    // Only the catalogue name finds the record, not the resource name.
    EXPECT_EQ (ThumpCatalogue::findByName ("kick_16_wav"), nullptr);
    // A record from a file takes its name from the file name without the extension.
    EXPECT_EQ (ThumpData::fromFile (juce::File ("/somewhere/MyThump.wav")).getName(), "MyThump");
}

TEST (ThumpCatalogue, EveryStoredSampleDecodesAsAThump)
{
    for (auto& record : ThumpCatalogue::all())
    {
        const auto samples = ThumpSamples::decode (record);
        ASSERT_NE (samples, nullptr) << record.getName();
        EXPECT_GE (samples->size(), ThumpSamples::kMinLength);

        // Tracks the largest absolute sample: it must be above 0, so the sample is not silent, and
        // at most 1.
        float peak = 0.0f;

        for (int i = 0; i < samples->size(); ++i)
            peak = juce::jmax (peak, std::abs (samples->data()[i]));

        EXPECT_GT (peak, 0.0f) << record.getName();
        EXPECT_LE (peak, 1.0f) << record.getName();
    }
}
