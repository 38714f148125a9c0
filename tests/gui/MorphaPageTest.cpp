// The Morpha page: its shapes, labels and knobs, and that the drum sounds the same with or
// without it.

#include "DrumPageFixture.h"

#include "EditorFixture.h"
#include "pages/MorphaPage.h"
#include "voices/ParameterReadout.h"

#include <atomic>
#include <thread>

namespace
{
using GuiHarness::Mouse;

// Every test uses slot 0. Each slot owns kParamsPerBlock consecutive parameters, so kOffset, which
// is 0 here, is the index of the slot's first parameter.
constexpr int kSlot = 0;
constexpr int kOffset = kSlot * ParamLayout::kParamsPerBlock;

class MorphaPageTest : public DrumPageFixture
{
protected:
    void SetUp() override
    {
        // Each test starts prepared, with slot 0 set to the Morpha type, so open finds a
        // MorphaPage.
        prepare (processor);
        setType (processor, kSlot, DrumType::kMorpha);
    }

    MorphaPage& open()
    {
        openOn (kSlot);
        auto* p = page<MorphaPage>();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros work only in functions that
        // return void.
        EXPECT_NE (p, nullptr);
        return *p;
    }

    MorphaSlot& slot() { return *contentsOf<MorphaSlot> (processor, kSlot); }
};

TEST (MorphaPageTexts, LengthAndPitchLabels)
{
    // The three cases fit 10 + 1990 × x ms, so 0.5 gives 10 + 995 = 1005.
    EXPECT_EQ (ParameterReadout::noteLength (0.0), "10 ms");
    EXPECT_EQ (ParameterReadout::noteLength (0.5), "1005 ms");
    EXPECT_EQ (ParameterReadout::noteLength (1.0), "2000 ms");
    // With a top of 0.5 the pitch falls from 2587 Hz at 0 to 0 Hz at 1; the midpoint, 1293.5,
    // reads as 1293.
    EXPECT_EQ (ParameterReadout::shapePitch (0.0, 0.5), "2587Hz");
    EXPECT_EQ (ParameterReadout::shapePitch (0.5, 0.5), "1293Hz");
    EXPECT_EQ (ParameterReadout::shapePitch (1.0, 0.5), "0Hz");
}

TEST_F (MorphaPageTest, ShowsTheSlotsShapesWithLabelsThatFollowTheParameters)
{
    auto& p = open();

    EXPECT_EQ (p.getAmpEditor().getBounds(), juce::Rectangle<int> (20, 40, 420, 120));
    EXPECT_EQ (p.getPitchEditor().getBounds(), juce::Rectangle<int> (20, 200, 420, 225));
    EXPECT_EQ (p.getShower().getText(), "morpha");

    // The editors show the shapes the slot holds: the default ones of a fresh slot.
    EXPECT_TRUE (SplinePointChain::fromShape (slot().getAmpShape()).has_value());
    EXPECT_EQ (p.getAmpEditor().getChain().size(), 3);
    EXPECT_EQ (p.getPitchEditor().getChain().size(), 3);

    // The host moves the knobs: the labels follow at once.
    parameter (kOffset + MorphaPage::kTopPitch).setValueNotifyingHost (0.5f);
    parameter (kOffset + MorphaPage::kLength).setValueNotifyingHost (0.0f);
    GuiHarness::pump (50);
    // "2587Hz" matches shapePitch (0.0, 0.5): the start point has y 0 and the top pitch is 0.5.
    EXPECT_EQ (p.getPitchEditor().getValueLabel (0), "2587Hz") << "the start point lies at the top";
    EXPECT_EQ (p.getAmpEditor().getCornerLabel(), "10 ms");
    EXPECT_EQ (p.getAmpEditor().getValueLabel (0), "") << "the amplitude editor has no value labels";

    GuiHarness::writePng (GuiHarness::snapshot (p), "morpha-page");
}

TEST_F (MorphaPageTest, KnobsNotifyTheHostAndTheReadOutSpeaksTheirUnits)
{
    auto& p = open();
    // The log listens to the length parameter and records the host's gesture begin and end.
    HostLog log;
    parameter (kOffset + MorphaPage::kLength).addListener (&log);

    // Quiet while the page settles in, so opening it flashes nothing.
    auto* pitchKnob = p.getKnob (MorphaPage::kTopPitch);
    ASSERT_NE (pitchKnob, nullptr);
    // A 20-pixel drag up, made right after opening, falls within the quiet time, so the read-out
    // keeps the page name.
    mouse->drag (*pitchKnob, Mouse::centreOf (*pitchKnob), Mouse::centreOf (*pitchKnob) + juce::Point<float> (0.0f, -20.0f), 4);
    EXPECT_EQ (p.getShower().getText(), "morpha");

    // The wheel turned down far enough takes the knob to its end.
    GuiHarness::pump (DrumPage::kQuietMs + 50);
    auto* knob = p.getKnob (MorphaPage::kLength);
    ASSERT_NE (knob, nullptr);

    // Up to 40 wheel steps, stopping as soon as the knob reaches 0, so no extra events are sent.
    for (int i = 0; i < 40 && knob->getValue() > 0.0; ++i)
        mouse->scroll (*knob, Mouse::centreOf (*knob), -1.0f);

    // The listener is removed before the log goes out of scope.
    parameter (kOffset + MorphaPage::kLength).removeListener (&log);

    EXPECT_EQ (processor.getModel().params.raw (kOffset + MorphaPage::kLength), 0.0);
    // "10 ms" is the same text that noteLength (0.0) gives.
    EXPECT_EQ (p.getShower().getText(), "10 ms");
    ASSERT_FALSE (log.entries.empty());
    // The gesture is framed by "begin" as the first entry and "end" as the last.
    EXPECT_EQ (log.entries.front().what, "begin");
    EXPECT_EQ (log.entries.back().what, "end");

    // The equaliser reads in boost and cut; other values plainly.
    EXPECT_EQ (p.readoutFor (MorphaParameters::kMidEq, 0.75), "boost 0.500000");
    EXPECT_EQ (p.readoutFor (MorphaParameters::kLowEq, 0.5), "+/- 0");
    EXPECT_EQ (p.readoutFor (MorphaParameters::kDist, 0.25), "0.250");
    EXPECT_EQ (p.readoutFor (MorphaPage::kTopPitch, 0.5), "2587Hz");
    EXPECT_EQ (p.readoutFor (20, 0.5), "") << "no control at that index";
}

TEST_F (MorphaPageTest, LengthZeroPlaysATenMillisecondNote)
{
    open();
    parameter (kOffset + MorphaPage::kLength).setValueNotifyingHost (0.0f);
    ASSERT_TRUE (settle (processor));

    const auto out = play (processor, kSlot, 8);
    // 441 samples are 10 ms at 44.1 kHz, the same as the 10 ms label.
    EXPECT_EQ (soundingLength (out, kSlotZeroChannel), 441);
}

TEST_F (MorphaPageTest, ARenderIsTheSameWhetherThePageWasEverOpened)
{
    // Two instances set up alike; only one of them ever shows the page.
    VorlaPulsorAudioProcessor other;
    prepare (other);
    setType (other, kSlot, DrumType::kMorpha);

    // Both instances get identical values, so only the opened page can make the renders differ.
    for (auto* p : { &processor, &other })
    {
        p->getParameters()[kOffset + MorphaPage::kLength]->setValueNotifyingHost (0.1f);
        p->getParameters()[kOffset + MorphaPage::kTopPitch]->setValueNotifyingHost (0.4f);
    }

    // Only processor shows the page; after 300 ms of message-loop time its editor is closed.
    open();
    GuiHarness::pump (300);
    closeEditor();

    ASSERT_TRUE (settle (processor));
    ASSERT_TRUE (settle (other));
    const auto opened = play (processor, kSlot, 40);
    const auto never = play (other, kSlot, 40);

    // More than 8000 sounding samples, so the comparison covers a real note and not silence.
    EXPECT_GT (soundingLength (opened, kSlotZeroChannel), 8000);

    for (int ch = 0; ch < opened.getNumChannels(); ++ch)
        for (int i = 0; i < opened.getNumSamples(); ++i)
            ASSERT_EQ (opened.getSample (ch, i), never.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST_F (MorphaPageTest, ADrawnPitchShapeIsStoredInTheSlotAndHeard)
{
    auto& p = open();
    // A short length, set and settled before the reference render.
    parameter (kOffset + MorphaPage::kLength).setValueNotifyingHost (0.05f);
    ASSERT_TRUE (settle (processor));
    const auto before = play (processor, kSlot, 24);

    // The end point of the pitch shape pulled to the bottom: the note falls to 0 Hz.
    auto& editor = p.getPitchEditor();
    // The end point sits at (1.0, 0.0). The press is nudged 1 pixel inward so it lands inside the
    // editor, and the drop lands 1 pixel above the bottom.
    const auto end = editor.toPixels (1.0, 0.0) + juce::Point<float> (-1.0f, 1.0f);
    mouse->drag (editor, end, editor.toPixels (1.0, 1.0) + juce::Point<float> (-1.0f, -1.0f), 10);

    const auto stored = slot().getPitchShape();
    // Point 2 is the last of the three; its y must be near 1 within 2/225, two pixels of the
    // 225-pixel-tall editor.
    EXPECT_NEAR (stored[(size_t) SplineFormat::index (2, SplineFormat::kY)], 1.0, 2.0 / 225);
    EXPECT_EQ (slot().getAmpShape()[(size_t) SplineFormat::index (2, SplineFormat::kY)], 0.0) << "the other shape is left alone";

    // The voices render the new curve at their timer's next ticks, each for itself.
    const auto heard = GuiHarness::pumpUntil (
        [&]
        {
            // Each try waits one voice timer period, settles, and renders 24 blocks. A change of
            // more than 0.1 on the slot's channel counts as heard; the test gives up after 5000
            // ms.
            GuiHarness::pump (MorphaVoice::kTimerPeriodMs);

            if (! settle (processor))
                return false;

            const auto after = play (processor, kSlot, 24);
            float difference = 0.0f;

            for (int i = 0; i < after.getNumSamples(); ++i)
                difference = std::max (difference, std::abs (after.getSample (kSlotZeroChannel, i) - before.getSample (kSlotZeroChannel, i)));

            return difference > 0.1f;
        },
        5000);

    EXPECT_TRUE (heard);
}

TEST_F (MorphaPageTest, TheStateWriterReadsShapesWhileTheMouseDragsTheirPoints)
{
    auto& p = open();
    auto& editor = p.getAmpEditor();

    std::atomic<bool> done { false };
    std::atomic<int> saves { 0 };
    // Plays a host saving state in a loop on another thread while the drags run on this one.
    std::thread host ([&]
                      {
                          while (! done.load())
                          {
                              juce::MemoryBlock state;
                              processor.getStateInformation (state);
                              saves.fetch_add (1);
                          }
                      });

    // The middle point up and down, many times over.
    auto at = editor.toPixels (0.5, 0.05);

    for (int i = 0; i < 20; ++i)
    {
        // The middle point moves between y 0.8 and y 0.05. The last drag, i = 19, is odd and ends
        // at 0.05.
        const auto to = editor.toPixels (0.5, (i % 2) == 0 ? 0.8 : 0.05);
        mouse->drag (editor, at, to, 6);
        at = to;
    }

    // The loop is stopped and the thread joined before the save count or the shape is read.
    done = true;
    host.join();

    EXPECT_GT (saves.load(), 0);
    // 1/120 is one pixel of the 120-pixel-tall amplitude editor.
    EXPECT_NEAR (slot().getAmpShape()[(size_t) SplineFormat::index (1, SplineFormat::kY)], 0.05, 1.0 / 120);

    // What the host saved last reads back as the shape the editor shows.
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    VorlaPulsorAudioProcessor restored;
    prepare (restored);
    // The last saved state, loaded into a fresh instance, must give back the shape the live slot
    // holds.
    restored.setStateInformation (state.getData(), (int) state.getSize());
    auto* morpha = contentsOf<MorphaSlot> (restored, kSlot);
    ASSERT_NE (morpha, nullptr);
    EXPECT_EQ (morpha->getAmpShape(), slot().getAmpShape());
}
} // namespace
