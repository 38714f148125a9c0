// Writes a seed corpus for the state fuzzers into the folder given: real states of the instrument,
// one per drum type (with a thump, a grain source, an embedded sample or shapes where the type
// keeps one, and patterns), the earlier form of the patterns and a small hand-made document.

#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/kick/KickSlot.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleSlot.h"
#include "voices/snare/SnareSlot.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <iostream>

namespace
{
juce::MemoryBlock shortWav()
{
    juce::AudioBuffer<float> buffer (2, 300);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, 0.5f * (float) std::sin (0.07 * (i + 5 * ch)) * std::exp (-0.01f * (float) i));

    juce::MemoryBlock bytes;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 2, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    writer.reset();
    return bytes;
}

void setType (VorlaPulsorAudioProcessor& p, int slot, int type)
{
    p.getModel().slotTable.setType (slot, type);
    p.getModel().aggregator->publish (EventIds::kSlotTypesChanged, slot);
}

void write (const juce::File& folder, const char* name, VorlaPulsorAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    folder.getChildFile (name).replaceWithData (state.getData(), state.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_state_seeds <folder>\n";
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    folder.createDirectory();

    // One state per drum type: every slot of that type, the first one with what the type keeps
    // besides its parameters changed (a thump, a grain source, a sample, shapes).
    for (int type = 0; type < DrumType::kNumTypes; ++type)
    {
        VorlaPulsorAudioProcessor p;
        p.setRateAndBufferSizeDetails (48000.0, 256);
        p.prepareToPlay (48000.0, 256);

        for (int slot = 0; slot < kNumUserSlots; ++slot)
            setType (p, slot, type);

        auto& first = p.getEngine().getSlot (0);

        if (auto* morpha = first.getContentsAs<MorphaSlot>())
        {
            auto amp = morpha->getAmpShape();
            amp[(size_t) SplineFormat::index (1, SplineFormat::kY)] = 0.3;
            morpha->setAmpShape (amp);
            morpha->shapesChanged();
        }

        if (auto* sample = first.getContentsAs<SampleSlot>())
        {
            sample->loadFromState (shortWav(), "/tmp/hit.wav");
            sample->waitUntilIdle (10000);
        }

        if (auto* kick = first.getContentsAs<KickSlotContents>())
            kick->getThumpPlayer()->selectThumpByName ("kick_3");

        if (auto* snare = first.getContentsAs<SnareSlotContents>())
            snare->getFirstGrainBuffer()->selectSourceByName ("snarethump_snare5");

        p.setParameterValue (ParamLayout::index (0, 2), 0.25f);
        p.getEngine().getRenderEntry (0).toGroup2 = 1;
        p.getModel().sequencer.setTrig (363, true);
        p.getModel().sequencer.setOpen (364, true);
        p.getModel().sequencer.sequencerShuffle = 0.25f;
        write (folder, (juce::String ("type_") + DrumType::name (type)).toRawUTF8(), p);
    }

    // The earlier pattern form, and a small hand-made document.
    const char* earlier = "<?xml version=\"1.0\"?><Pulsor data_version=\"1\" drum_slot_0_type=\"6\" param_0=\"0.5\" "
                          "sequencerData_trig_1=\"true\" sequencerData_open_1=\"false\" sequencerData_trig_7=\"1\"/>";
    folder.getChildFile ("earlier_patterns").replaceWithText (earlier);

    const char* small = "<Pulsor drum_slot_0_type='0' param_thump_name_0='kick_3' drum_slot_1_type='3' "
                        "param_thump_name_snare_1='snare2'><!-- c --><sequencerDataElement>"
                        "<sequencerData_trig_0>y</sequencerData_trig_0></sequencerDataElement></Pulsor>";
    folder.getChildFile ("small").replaceWithText (small);
    return 0;
}
