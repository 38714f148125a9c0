/*
 * Exercises the engine's hi-hat and cymbal slots end to end. The fixture sends MIDI note-ons,
 * renders whole blocks, and copies each block's main stereo pair and one slot's own bus into
 * buffers. Tests then measure decay length, brightness, sustain and trailing silence in those
 * buffers. Parameters are written into the model's store before playing, and letRingOut runs
 * between notes so each capture starts from idle voices. Other tests inspect slot contents
 * directly: voice counts, shared textures and banks, how adjacent notes map to closed and open
 * hats, sequencer steps, and voice reuse under quick repeated hits.
 */
#include "AudioMeasures.h"
#include "EngineRig.h"
#include "VoiceTestSupport.h"
#include "engine/ThudraSynthesizer.h"
#include "voices/hihat/CymbalVoice.h"
#include "voices/hihat/HiHatParameters.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/hihat/HiHatVoice.h"

#include <gtest/gtest.h>


namespace
{
// Slot indices that the default layout fills with two hi-hats and a cymbal, as the first test
// checks.
constexpr int kHatSlot = 3;
constexpr int kSecondHatSlot = 4;
constexpr int kCymbalSlot = 9;

struct HiHatSlots : EngineFixture
{
    /** The slot's own bus and the main pair over seconds of audio after one note. */
    struct Played
    {
        juce::AudioBuffer<float> own, main;
    };

    // Sends a full-velocity note-on on channel 1 at sample 0 of the first block, then captures the
    // given slot.
    Played playNote (int note, int slot, double seconds)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 127), 0);
        return renderFor (slot, seconds, midi);
    }

    Played renderFor (int slot, double seconds, juce::MidiBuffer firstMidi = {})
    {
        // Truncates to a whole number of blocks so every render call is kBlock long and the last
        // copyFrom stays inside the buffers; any remainder shorter than one block is dropped.
        const auto length = (int) (seconds * kSampleRate) / kBlock * kBlock;
        Played result { juce::AudioBuffer<float> (2, length), juce::AudioBuffer<float> (2, length) };

        for (int pos = 0; pos < length; pos += kBlock)
        {
            // Only the first block carries the MIDI. Later blocks get an empty buffer, so the note
            // is not retriggered.
            const auto& block = render (kBlock, pos == 0 ? firstMidi : juce::MidiBuffer());

            for (int ch = 0; ch < 2; ++ch)
            {
                result.main.copyFrom (ch, pos, block, ch, 0, kBlock);
                // The render output holds the main pair on channels 0 and 1, with each slot bus's
                // stereo pair starting at channel 2 * (kFirstSlotBus + slot).
                result.own.copyFrom (ch, pos, block, 2 * (ThudraSynthesizer::kFirstSlotBus + slot) + ch, 0, kBlock);
            }
        }

        return result;
    }

    /** Lets the slot's voices end so the next note starts from silence. */
    void letRingOut() { renderFor (0, 4.0); }

    static double seconds (int samples) { return samples / kSampleRate; }

    // Precondition: the slot's contents must be HiHatSlotContents, because the result is
    // dereferenced directly.
    HiHatSlotContents& contents (int slot) { return *rig->getEngine().getSlot (slot).getContentsAs<HiHatSlotContents>(); }

    // Writes a raw value into the model's parameter store at the slot's index; it must happen
    // before the render that should hear it.
    void setSlotParam (int slot, int p, double v) { rig->getModel().params.store (ParamLayout::index (slot, p), v); }
};
} // namespace

TEST_F (HiHatSlots, DefaultSlotsHoldThreeVoicesSharingOneTextureAndOneBank)
{
    struct Case
    {
        int slot;
        const char* name;
        const char* source;
        int textureLength;
    };

    // Both hat slots load the same source name and a single-length texture, while the cymbal's
    // texture is twice as long.
    for (auto c : { Case { kHatSlot, "hihatvoice_3", "hat3", GranularBuffer::kSlotLength },
                    Case { kSecondHatSlot, "hihatvoice_4", "hat3", GranularBuffer::kSlotLength },
                    Case { kCymbalSlot, "cymbalVoice_9", "cymbal2", 2 * GranularBuffer::kSlotLength } })
    {
        auto& slot = contents (c.slot);
        ASSERT_EQ (slot.voices.size(), 3u);

        for (auto& v : slot.voices)
        {
            // A reference dynamic_cast throws std::bad_cast if a voice is not a HiHatVoice, which
            // fails the test.
            auto& hat = dynamic_cast<HiHatVoice&> (*v);
            EXPECT_EQ (hat.getName(), c.name);
            EXPECT_EQ (hat.grainBuffer().get(), slot.getGrainBuffer());
            EXPECT_EQ (hat.analogBank().get(), slot.getAnalogBank());
        }

        // Only the cymbal slot holds CymbalVoice objects, which still pass the HiHatVoice cast
        // above.
        EXPECT_EQ (dynamic_cast<CymbalVoice*> (slot.voices[0].get()) != nullptr, c.slot == kCymbalSlot);
        EXPECT_TRUE (slot.getGrainBuffer()->getCurrentSourceName().contains (c.source)) << slot.getGrainBuffer()->getCurrentSourceName();
        EXPECT_TRUE (slot.getGrainBuffer()->isReady());
        EXPECT_EQ (slot.getGrainBuffer()->getLength(), c.textureLength);
    }
}

TEST_F (HiHatSlots, ClosedHatsAreShortAndBrightOpenHatsRingTheCymbalWashes)
{
    // Default parameters, no random spread, the open decay at its longest.
    for (int slot : { kHatSlot, kCymbalSlot })
    {
        setSlotParam (slot, HiHatParameters::kOpenDecayRandom, 0.0);
        setSlotParam (slot, HiHatParameters::kClosedDecayRandom, 0.0);
    }

    setSlotParam (kHatSlot, HiHatParameters::kOpenDecay, 1.0);
    setSlotParam (kHatSlot, HiHatParameters::kClosedDecay, 0.5);

    // Closed and open hats share one slot, so ring-outs separate the captures and keep the first
    // note's tail out of the second.
    const auto closed = playNote (noteForSlot (kHatSlot, false), kHatSlot, 3.0);
    letRingOut();
    const auto open = playNote (noteForSlot (kHatSlot, true), kHatSlot, 3.0);
    letRingOut();
    const auto cymbal = playNote (noteForSlot (kCymbalSlot), kCymbalSlot, 3.0);

    // Length is measured on channel 0 only and converted from samples to seconds.
    auto length = [] (const juce::AudioBuffer<float>& a) { return seconds (AudioMeasures::lengthToLevel (a.getReadPointer (0), a.getNumSamples())); };
    auto centroid = [] (const juce::AudioBuffer<float>& a) { return AudioMeasures::spectralCentroid (a.getReadPointer (0), a.getNumSamples(), kSampleRate, 8192); };
    // Level a quarter of a second in, relative to the first 50 ms.
    auto sustain = [] (const juce::AudioBuffer<float>& a)
    {
        const auto window = (int) (0.05 * kSampleRate);
        // Divides the RMS of a 50 ms window starting 0.25 s in by the RMS of the first 50 ms. A
        // value near 0 means the sound is gone by then; a value near 1 means it is held.
        return AudioMeasures::rms (a.getReadPointer (0) + (int) (0.25 * kSampleRate), window) / AudioMeasures::rms (a.getReadPointer (0), window);
    };

    const auto closedLength = length (closed.own), openLength = length (open.own), cymbalLength = length (cymbal.own);
    // Prints the measures for inspection; no assertion depends on this output.
    std::printf ("closed %.3f s, %.0f Hz, sustain %.3f; open %.3f s, sustain %.3f; cymbal %.3f s, %.0f Hz, sustain %.3f\n",
                 closedLength, centroid (closed.own), sustain (closed.own), openLength, sustain (open.own), cymbalLength,
                 centroid (cymbal.own), sustain (cymbal.own));

    // A closed hat at "closed decay" 0.5 decays at 7.5 Hz: −60 dB after about 0.15 s.
    EXPECT_GT (closedLength, 0.08);
    EXPECT_LT (closedLength, 0.3);
    EXPECT_GT (centroid (closed.own), 5000.0) << "bright";
    EXPECT_LT (sustain (closed.own), 0.01);

    // An open hat at "open decay" 1: a 0.1 s stretch at 1.5 Hz, then 1.5 to 2 Hz.
    EXPECT_GT (openLength, 3.0 * closedLength);
    EXPECT_GT (sustain (open.own), 0.05);

    // The cymbal's smoothed envelope keeps it near full level for a while, then it fades long.
    EXPECT_GT (cymbalLength, 5.0 * closedLength);
    EXPECT_GT (sustain (cymbal.own), 0.25);

    for (auto* played : { &closed, &open, &cymbal })
    {
        EXPECT_TRUE (VoiceTestSupport::allFinite (played->main));
        // The first 4800 samples of the main pair must carry the note, not just the slot's own
        // bus.
        EXPECT_GT (AudioMeasures::rms (played->main.getReadPointer (0), 4800), 1e-3) << "reaches the main mix";
    }
}

TEST_F (HiHatSlots, EveryDefaultHatSlotPlaysAndEnds)
{
    // Pairs each slot with whether its second (open) note is played; the cymbal slot is tried only
    // on its first note.
    for (auto [slot, second] : { std::pair { kHatSlot, false }, std::pair { kHatSlot, true }, std::pair { kSecondHatSlot, false },
                                 std::pair { kSecondHatSlot, true }, std::pair { kCymbalSlot, false } })
    {
        const auto played = playNote (noteForSlot (slot, second), slot, 4.0);
        const auto n = played.own.getNumSamples();
        EXPECT_GT (AudioMeasures::rms (played.own.getReadPointer (0), 4800), 0.01) << "slot " << slot << (second ? " open" : "");
        // Requires exact zero over the last 4800 samples of the four seconds, not just a low
        // level.
        EXPECT_EQ (AudioMeasures::rms (played.own.getReadPointer (0) + n - 4800, 4800), 0.0) << "slot " << slot << " ends";

        for (auto& voice : contents (slot).voices)
            EXPECT_FALSE (voice->isVoiceActive()) << "slot " << slot;
    }
}

TEST_F (HiHatSlots, SecondPositionOfAHatSlotIsTheOpenHat)
{
    auto& engine = rig->getEngine();
    auto startedVoice = [&] (int slot) -> const HiHatVoice*
    {
        for (auto& v : contents (slot).voices)
            if (v->isVoiceActive())
                return &dynamic_cast<const HiHatVoice&> (*v);
        return nullptr;
    };

    for (int octave : { 0, 2, 4 })
    {
        for (bool second : { false, true })
        {
            letRingOut();
            juce::MidiBuffer midi;
            // Adding 24 * octave to the slot's first note still selects the closed hat, and one
            // note higher selects the open hat. The float 1.0f uses the float-velocity overload.
            midi.addEvent (juce::MidiMessage::noteOn (1, 24 * octave + rig->getModel().slotTable.firstNote (kHatSlot) + (second ? 1 : 0), 1.0f), 0);
            render (kBlock, midi);

            auto* voice = startedVoice (kHatSlot);
            ASSERT_NE (voice, nullptr);
            // Both the voice and its analog voice must agree on open versus closed.
            EXPECT_EQ (voice->isOpen(), second) << "note " << 24 * octave + 3 + (second ? 1 : 0);
            EXPECT_EQ (voice->getAnalogVoice().isOpen(), second);
        }
    }

    // Notes 3 and 4 both map back to the hat slot.
    EXPECT_EQ (engine.noteToSlot (3), kHatSlot);
    EXPECT_EQ (engine.noteToSlot (4), kHatSlot);
}

TEST_F (HiHatSlots, AHatInTheLastSlotHasNoOpenNote)
{
    auto& model = rig->getModel();
    // Retypes the cymbal slot as a hi-hat and publishes the change so the engine takes up the new
    // type, as the assert checks.
    model.slotTable.setType (kCymbalSlot, DrumType::kHiHat);
    model.aggregator->publish (EventIds::kSlotTypesChanged, kCymbalSlot);
    ASSERT_EQ (rig->getEngine().getSlot (kCymbalSlot).getType(), DrumType::kHiHat);

    const auto first = model.slotTable.firstNote (kCymbalSlot);
    // The last slot has no following note for an open hat, so first + 1 maps to no slot (-1).
    EXPECT_EQ (rig->getEngine().noteToSlot (first + 1), -1);

    // Two 24-note repeats up, the second position must render exact silence for the whole half
    // second.
    const auto secondPosition = playNote (48 + first + 1, kCymbalSlot, 0.5);
    EXPECT_EQ (AudioMeasures::rms (secondPosition.own.getReadPointer (0), secondPosition.own.getNumSamples()), 0.0);

    const auto firstPosition = playNote (48 + first, kCymbalSlot, 0.5);
    EXPECT_GT (AudioMeasures::rms (firstPosition.own.getReadPointer (0), 4800), 0.01);
    // The first position plays the closed hat.
    EXPECT_FALSE (dynamic_cast<HiHatVoice&> (*contents (kCymbalSlot).voices[0]).isOpen());
}

TEST_F (HiHatSlots, SequencerStepsPlayOpenAndClosedHats)
{
    auto& sequencer = rig->getModel().sequencer;
    setSlotParam (kHatSlot, HiHatParameters::kOpenDecay, 1.0);
    setSlotParam (kHatSlot, HiHatParameters::kOpenDecayRandom, 0.0);
    setSlotParam (kHatSlot, HiHatParameters::kClosedDecayRandom, 0.0);
    // In sequencer mode a note starts a pattern instead of playing a slot directly.
    sequencer.sequencerMode = true;

    auto playFirstStep = [&] (bool open)
    {
        letRingOut();
        sequencer.clearPatterns();
        // Only step 0 of pattern 0 is set for the hat slot. clearPatterns runs first, so each run
        // holds a single trig.
        const auto k = SequencerSettings::stepIndex (0, 0, kHatSlot);
        sequencer.setTrig (k, true);
        sequencer.setOpen (k, open);
        const auto played = playNote (0, kHatSlot, 2.0); // note 0 starts pattern 0
        return seconds (AudioMeasures::lengthToLevel (played.own.getReadPointer (0), played.own.getNumSamples()));
    };

    const auto closed = playFirstStep (false);
    const auto open = playFirstStep (true);
    EXPECT_GT (closed, 0.05);
    // An open step must ring at least three times as long as a closed one.
    EXPECT_GT (open, 3.0 * closed);
}

TEST_F (HiHatSlots, FourQuickCymbalHitsReleaseStopAndReuseTheFirstVoice)
{
    auto& voices = contents (kCymbalSlot).voices;
    auto hit = [&]
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, noteForSlot (kCymbalSlot), 1.0f), 0);
        render (kBlock, midi);
    };

    hit();
    hit();
    hit();
    // Three quick hits leave all three voices sounding.
    ASSERT_TRUE (voices[0]->isVoiceActive() && voices[1]->isVoiceActive() && voices[2]->isVoiceActive());

    hit(); // the first voice's third stop request: it is cut and plays this note
    EXPECT_TRUE (voices[0]->isVoiceActive());
    EXPECT_TRUE (voices[1]->isVoiceActive());
    EXPECT_TRUE (voices[2]->isVoiceActive());
    // A small grain position shows that voice 0 began a new note in the last block rather than
    // continuing its first one.
    EXPECT_EQ (dynamic_cast<HiHatVoice&> (*voices[0]).getGrainPosition (0) < 512 + kBlock, true) << "a fresh note";
}
