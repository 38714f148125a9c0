#pragma once

// An open editor with the real pages, on a prepared processor, and what the page tests of the
// drawn drums need around it: giving a slot a type, letting background work settle, and
// playing a slot.

#include "GuiHarness.h"

#include "editor/VorlaPulsorAudioProcessorEditor.h"
#include "pages/PageSet.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleSlot.h"

class DrumPageFixture : public GuiHarness::GuiTest
{
protected:
    static constexpr double kRate = 44100.0;
    static constexpr int kBlock = 256;

    /** The output channel of slot 0's own bus ("drum 1"): the slot alone, before any strip. */
    static constexpr int kSlotZeroChannel = 6;

    static void prepare (VorlaPulsorAudioProcessor& p)
    {
        p.setRateAndBufferSizeDetails (kRate, kBlock);
        p.prepareToPlay (kRate, kBlock);
        p.waitForTextureBuilds();
    }

    static void setType (VorlaPulsorAudioProcessor& p, int slot, int type)
    {
        p.getModel().slotTable.setType (slot, type);
        p.getAggregator()->publish (EventIds::kSlotTypesChanged, slot);
    }

    template <typename Contents>
    static Contents* contentsOf (VorlaPulsorAudioProcessor& p, int slot)
    {
        return p.getEngine().getSlot (slot).getContentsAs<Contents>();
    }

    /** Curves rendered and samples processed, with the message loop running meanwhile. */
    static bool settle (VorlaPulsorAudioProcessor& p)
    {
        return GuiHarness::pumpUntil (
            [&p]
            {
                for (int k = 0; k < kNumUserSlots; ++k)
                {
                    if (auto* morpha = contentsOf<MorphaSlot> (p, k); morpha != nullptr && ! morpha->curvesSettled())
                        return false;

                    if (auto* sample = contentsOf<SampleSlot> (p, k); sample != nullptr && ! sample->waitUntilIdle (0))
                        return false;
                }

                return true;
            },
            10000);
    }

    /** Plays slot's first note at full velocity and returns blocks of every output channel. */
    static juce::AudioBuffer<float> play (VorlaPulsorAudioProcessor& p, int slot, int numBlocks)
    {
        juce::AudioBuffer<float> all (ThudraSynthesizer::kNumOutputChannels, numBlocks * kBlock);
        juce::AudioBuffer<float> block (ThudraSynthesizer::kNumOutputChannels, kBlock);

        for (int b = 0; b < numBlocks; ++b)
        {
            juce::MidiBuffer midi;

            if (b == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, p.getModel().slotTable.firstNote (slot), 1.0f), 0);

            p.processBlock (block, midi);

            for (int ch = 0; ch < all.getNumChannels(); ++ch)
                all.copyFrom (ch, b * kBlock, block, ch, 0, kBlock);
        }

        return all;
    }

    /** One past the last sample that is not 0 in channel, 0 for silence. */
    static int soundingLength (const juce::AudioBuffer<float>& buffer, int channel)
    {
        for (int i = buffer.getNumSamples(); --i >= 0;)
            if (buffer.getSample (channel, i) != 0.0f)
                return i + 1;

        return 0;
    }

    /** Opens the editor on the desktop showing slot's page. */
    VorlaPulsorAudioProcessorEditor& openOn (int slot)
    {
        editor = std::make_unique<VorlaPulsorAudioProcessorEditor> (processor, PageSet::factory());
        window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
        mouse = std::make_unique<GuiHarness::Mouse> (*editor);
        processor.getAggregator()->publish (EventIds::kSlotSelected, slot);
        editor->tick();
        return *editor;
    }

    void closeEditor()
    {
        mouse.reset();
        window.reset();
        editor.reset();
    }

    template <typename Page>
    Page* page() const
    {
        return editor != nullptr ? dynamic_cast<Page*> (editor->getDrumPage()) : nullptr;
    }

    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }

    void TearDown() override
    {
        closeEditor();
        GuiHarness::GuiTest::TearDown();
    }

    VorlaPulsorAudioProcessor processor;
    std::unique_ptr<VorlaPulsorAudioProcessorEditor> editor;
    std::unique_ptr<GuiHarness::DesktopWindow> window;
    std::unique_ptr<GuiHarness::Mouse> mouse;
};
