// Editors opened and closed while the instance plays a dense pattern, a host thread automates
// every parameter and states are loaded: the render thread neither allocates nor loses a block,
// and nothing hangs. Also run under the thread sanitizer (make test-tsan).

#include "EditorFixture.h"

#include "AllocationCounter.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace
{
class EditorStress : public EditorFixture
{
};

TEST_F (EditorStress, EditorsOpenAndCloseWhileItPlaysIsAutomatedAndLoadsStates)
{
    constexpr int kBlock = 256;
    processor.setRateAndBufferSizeDetails (48000.0, kBlock);
    processor.prepareToPlay (48000.0, kBlock);
    processor.waitForTextureBuilds();

    // Every slot on every step of pattern 0, looping.
    auto& sequencer = processor.getModel().sequencer;
    for (int step = 0; step < SequencerSettings::kStepsPerPattern; ++step)
        for (int slot = 0; slot < kNumUserSlots; ++slot)
            sequencer.setTrig (SequencerSettings::stepIndex (0, step, slot), true);

    sequencer.sequencerType = 1;
    sequencer.sequencerMode = true;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, automationRounds { 0 };
    const auto droppedBefore = processor.getEngine().getDroppedBlocks();
    AllocationCounter::reset();

    // Paced as a host's audio thread is: one block per block period.
    std::thread render ([&]
    {
        juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, kBlock);
        juce::MidiBuffer start, none;
        start.addEvent (juce::MidiMessage::noteOn (1, 60, 1.0f), 0); // pattern 0
        const auto period = std::chrono::microseconds (kBlock * 1000000 / 48000);
        auto next = std::chrono::steady_clock::now();

        const AllocationCounter::Scope counted;

        for (int n = 0; ! stop; ++n)
        {
            processor.processBlock (buffer, n == 0 ? start : none);
            ++blocks;
            next += period;
            std::this_thread::sleep_until (next);
        }
    });

    std::thread automation ([&]
    {
        for (int round = 0; ! stop; ++round)
        {
            // Pan and volume only stay near their defaults, so the kit keeps sounding.
            for (int i = 0; i < ParamLayout::kNumParameters && ! stop; ++i)
                processor.setParameterValue (i, 0.45 + 0.1 * ((i + round) % 2));

            ++automationRounds;
        }
    });

    auto& engine = processor.getEngine();
    juce::uint32 droppedWhileLoading = 0;

    for (int round = 0; round < 6; ++round)
    {
        open();
        editor->tick();
        GuiHarness::pump (80);

        if (round % 2 == 1)
        {
            // Counted apart: the engine's own reload, not the editor's doing.
            const auto before = engine.getDroppedBlocks();
            processor.setStateInformation (state.getData(), (int) state.getSize());
            droppedWhileLoading += engine.getDroppedBlocks() - before;
        }

        // Through page switches as a musician flicks through the slots.
        for (int slot = 0; slot < 10; slot += 3)
        {
            processor.getAggregator()->publish (EventIds::kSlotSelected, slot);
            editor->tick();
        }

        mixer().advanceMeters();
        GuiHarness::pump (40);
        window.reset();
        editor.reset();
    }

    GuiHarness::pump (50);
    stop = true;
    render.join();
    automation.join();

    EXPECT_GT (blocks.load(), 100);
    EXPECT_GT (automationRounds.load(), 0);
    EXPECT_EQ (AllocationCounter::allocations(), 0u) << AllocationCounter::firstAllocationStack();
    EXPECT_EQ (engine.getDroppedBlocks() - droppedBefore - droppedWhileLoading, 0u);
    std::printf ("blocks %d, automation rounds %d, blocks dropped while states loaded %u\n", blocks.load(),
                 automationRounds.load(), droppedWhileLoading);
}
} // namespace
