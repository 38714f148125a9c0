#pragma once

// An open editor on the virtual desktop, with stand-in pages for the drum types and the
// sequencer: each records what the editor asked of it, so that page switching is tested before
// the real pages exist.

#include "GuiHarness.h"

#include "editor/GuiPage.h"
#include "editor/MixerPage.h"
#include "editor/VorlaPulsorAudioProcessorEditor.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <vector>

/** What a host hears from the parameters: gestures and values, in order. */
struct HostLog : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int index, float value) override { entries.push_back ({ index, "value", value }); }
    void parameterGestureChanged (int index, bool starting) override { entries.push_back ({ index, starting ? "begin" : "end", 0.0f }); }

    struct Entry
    {
        int index;
        std::string what;
        float value;
    };

    std::vector<Entry> entries;
};

/** A drum page as the editor sees one: a knob and a slider of the slot, and a record of the
    values it was asked to show. */
class ProbePage : public SectionPage
{
public:
    static constexpr int kKnob = 12;
    static constexpr int kSlider = 7;

    ProbePage (VorlaPulsorAudioProcessorEditor& editor, int drumType, int slot)
        : SectionPage (editor, "ProbePage", slot), type (drumType)
    {
        log ("made " + juce::String (slot) + " " + DrumType::name (drumType));
        addKnob (100, 100, kKnob, "decay", 40, 0, parameterOffset());
        addSlider (100, 200, kSlider, "low", parameterOffset());
    }

    ~ProbePage() override
    {
        stopListening();
        log ("gone " + juce::String (getSlotIndex()));
    }

    void prepareForTypeChange() override
    {
        ++typeChanges;
        log (juce::String ("retired ") + (isEnabled() || isVisible() ? "while on" : "and off"));
    }

    /** What happened to the pages, in order, across pages. */
    static juce::StringArray& events()
    {
        static juce::StringArray list;
        return list;
    }

    static void log (const juce::String& s) { events().add (s); }
    void showParameterValue (int index, double value) override { shown.push_back ({ index, value }); }

    const int type;
    int typeChanges = 0;
    std::vector<std::pair<int, double>> shown;
};

class ProbeSequencerPage : public GuiPage
{
public:
    explicit ProbeSequencerPage (VorlaPulsorAudioProcessorEditor& editor) : GuiPage (editor, "SequencerPage") {}
    ~ProbeSequencerPage() override { stopListening(); }
};

class EditorFixture : public GuiHarness::GuiTest
{
protected:
    static VorlaPulsorAudioProcessorEditor::PageFactory probePages()
    {
        return { [] (VorlaPulsorAudioProcessorEditor& e, int type, int slot) -> std::unique_ptr<SectionPage>
                 {
                     if (type == DrumType::kEmpty)
                         return {};

                     return std::make_unique<ProbePage> (e, type, slot);
                 },
                 [] (VorlaPulsorAudioProcessorEditor& e) -> std::unique_ptr<GuiPage> { return std::make_unique<ProbeSequencerPage> (e); } };
    }

    /** Opens the editor on the desktop; it has not ticked yet. */
    VorlaPulsorAudioProcessorEditor& open()
    {
        editor = std::make_unique<VorlaPulsorAudioProcessorEditor> (processor, probePages());
        window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
        mouse = std::make_unique<GuiHarness::Mouse> (*editor);
        return *editor;
    }

    void TearDown() override
    {
        window.reset();
        editor.reset();
        GuiHarness::GuiTest::TearDown();
    }

    MixerPage& mixer() { return *editor->getMixerPage(); }
    ProbePage* drumPage() { return dynamic_cast<ProbePage*> (editor->getDrumPage()); }
    juce::AudioProcessorParameter& parameter (int index) { return *processor.getParameters()[index]; }

    std::vector<double> parameterValues()
    {
        std::vector<double> values;

        for (int i = 0; i < ParamLayout::kNumParameters; ++i)
            values.push_back (processor.getModel().params.raw (i));

        return values;
    }

    juce::File settingsFile() const { return home.getFolder().getChildFile (".config/Pulsor/Pulsor.settings"); }

    VorlaPulsorAudioProcessor processor;
    std::unique_ptr<VorlaPulsorAudioProcessorEditor> editor;
    std::unique_ptr<GuiHarness::DesktopWindow> window;
    std::unique_ptr<GuiHarness::Mouse> mouse;
};
