// The sample player page: choosing, stepping and dropping samples, files that do not load, the
// tune read-out, the envelope and the views.

#include "AudioFileBytes.h"
#include "DrumPageFixture.h"

#include "pages/SamplePlayerPage.h"
#include "voices/ParameterReadout.h"

#include <cmath>

namespace
{
// Every test uses slot 0, and kOffset is the index of that slot's first parameter.
constexpr int kSlot = 0;
constexpr int kOffset = kSlot * ParamLayout::kParamsPerBlock;

/** A folder of its own for the files of one test. */
struct ScratchFolder
{
    // The member initialiser picks a name not yet in the temp folder, so tests do not share files;
    // the folder and everything in it are removed on destruction.
    ScratchFolder() { folder.createDirectory(); }
    ~ScratchFolder() { folder.deleteRecursively(); }

    /** A 16-bit WAV of a decaying 220 Hz sine. */
    juce::File wav (const juce::String& name, int frames, double rate = 44100.0) const
    {
        auto file = folder.getChildFile (name);
        // A mono buffer whose amplitude decays from 0.8 to about 0.8 × e⁻³ ≈ 0.04 by the last
        // frame.
        juce::AudioBuffer<float> sound (1, frames);

        for (int i = 0; i < frames; ++i)
            sound.setSample (0, i, 0.8f * std::exp (-3.0f * (float) i / (float) frames) * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / (float) rate));

        juce::WavAudioFormat format;
        // release passes the stream to the writer. The writer is destroyed on return, which
        // completes the 16-bit mono file before the caller uses it.
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
        EXPECT_NE (writer, nullptr);
        writer->writeFromAudioSampleBuffer (sound, 0, frames);
        return file;
    }

    /** Bytes that no format reads, under a name a format would claim. */
    juce::File junk (const juce::String& name) const
    {
        auto file = folder.getChildFile (name);
        // Text under an audio extension, so the file's content and not its name decides whether it
        // loads.
        file.replaceWithText ("RIFF-shaped nonsense, not a sound");
        return file;
    }

    /** An MPEG-1 layer III file of silent frames. */
    juce::File mp3 (const juce::String& name, int numFrames) const
    {
        // The bytes come from AudioFileBytes::silentMp3, with numFrames frames.
        const auto bytes = AudioFileBytes::silentMp3 (numFrames);
        auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("pulsor-samples", "");
};

class SamplePageTest : public DrumPageFixture
{
protected:
    void SetUp() override
    {
        prepare (processor);
        setType (processor, kSlot, DrumType::kSample);
    }

    SamplePlayerPage& open()
    {
        openOn (kSlot);
        auto* p = page<SamplePlayerPage>();
        // EXPECT here too, because this function returns a value.
        EXPECT_NE (p, nullptr);
        return *p;
    }

    SampleSlot& slot() { return *contentsOf<SampleSlot> (processor, kSlot); }
    // Only the file name is compared, so the temp folder's path never enters an expectation.
    juce::String playing() { return juce::File (slot().getCurrentReference().getPath()).getFileName(); }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock bytes;
        processor.getStateInformation (bytes);
        return bytes;
    }

    // Each test gets its own folder, which is deleted with the fixture.
    ScratchFolder files;
};

TEST (SamplePageTexts, TuneInPercentAndSemitones)
{
    struct Case
    {
        double tune;
        bool locked;
        const char* text;
    };

    // The cases fit a tune range of 0 to 1 spanning two octaves, 1/24 per semitone, with 0.5
    // normal. 13/24 is 2^(1/12) ≈ 1.059, shown as 106%; 19/24 is 2^(7/12) ≈ 1.498, shown as 150%;
    // unlocked 0.3 is 2^(−0.4) ≈ 0.758, shown as 76%, with no semitones.
    for (const auto& c : { Case { 13.0 / 24, true, "106% speed, 1 up" },
                           Case { 11.0 / 24, true, "94% speed, 1 down" },
                           Case { 0.0, true, "50% speed, 1 oct down" },
                           Case { 0.0, false, "50% speed" },
                           Case { 1.0, true, "200% speed, 1 oct up" },
                           Case { 19.0 / 24, true, "150% speed, 7 up" },
                           Case { 0.3, false, "76% speed" },
                           Case { 0.5, true, "normal" } })
        EXPECT_EQ (ParameterReadout::sampleTune (c.tune, c.locked), c.text) << c.tune << (c.locked ? " locked" : "");
}

TEST_F (SamplePageTest, AFreshSlotAsksForASampleAndOffersNoEnvelopeYet)
{
    auto& p = open();

    EXPECT_EQ (p.getShower().getText(), "sample player");
    // Before any sample there is no wave picture, and the envelope button is disabled though
    // toggled on.
    EXPECT_FALSE (p.getWaveView().hasPicture());
    EXPECT_EQ (p.getChooser().getSelectedText(), "please load a sample");
    EXPECT_FALSE (p.getEnvelopeButton().isEnabled());
    EXPECT_TRUE (p.getEnvelopeButton().getToggleState()) << "the envelope is on by default";
    EXPECT_FALSE (p.getEnvelopeEditor().isVisible());

    // "tune lock note" starts on: the tune knob steps in semitones.
    EXPECT_TRUE (p.getLockButton().getToggleState());
    ASSERT_NE (p.getKnob (SamplePlayerPage::kTune), nullptr);
    // 1/24 is one semitone of the two-octave range.
    EXPECT_DOUBLE_EQ (p.getKnob (SamplePlayerPage::kTune)->getInterval(), 1.0 / 24);

    // The wave, position and envelope views share one rectangle.
    for (auto* c : { (juce::Component*) &p.getWaveView(), (juce::Component*) &p.getPositionView(), (juce::Component*) &p.getEnvelopeEditor() })
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (20, 50, 420, 100));

    GuiHarness::writePng (GuiHarness::snapshot (p), "sample-page-empty");
}

TEST_F (SamplePageTest, FilesThatDoNotLoadSayWhyAndChangeNothing)
{
    auto& p = open();
    // 4410 frames at the default 44100 Hz make the 100 ms the wave view reports.
    const auto good = files.wav ("good.wav", 4410);

    p.openChosen (good);
    ASSERT_TRUE (slot().isLoaded());
    EXPECT_EQ (playing(), "good.wav");
    EXPECT_TRUE (p.getEnvelopeButton().isEnabled());
    EXPECT_TRUE (p.getEnvelopeEditor().isVisible());
    GuiHarness::pump (50);
    EXPECT_EQ (p.getWaveView().getDurationText(), "100ms");
    // State is captured after the good load; each failure must leave it byte for byte the same.
    const auto before = state();

    struct Case
    {
        juce::File file;
        const char* message;
    };

    // Bad content under .wav, bad content under .mp3, and a file that does not exist each show
    // their message and change neither what plays nor the list.
    for (const auto& c : { Case { files.junk ("junk.wav"), "junk cannot be read as audio" },
                           Case { files.junk ("junk.mp3"), "junk cannot be read as audio" },
                           Case { files.folder.getChildFile ("gone.wav"), "gone: file not found" } })
    {
        p.openChosen (c.file);
        EXPECT_EQ (p.getShower().getText(), c.message);
        EXPECT_EQ (playing(), "good.wav");
        EXPECT_EQ (p.getChooser().getSelectedText(), "good");
        EXPECT_EQ (p.getChooser().getItemCount(), 1) << "a file that did not load joins no list";
    }

    EXPECT_EQ (state(), before);

    // An MP3 that decodes loads like a WAV.
    p.openChosen (files.mp3 ("quiet.mp3", 40));
    // 40 silent MPEG frames decode, play and join the list as its second item.
    EXPECT_EQ (playing(), "quiet.mp3");
    EXPECT_EQ (p.getChooser().getItemCount(), 2);
    EXPECT_EQ (p.getChooser().getSelectedText(), "quiet");
}

TEST_F (SamplePageTest, AMissingSampleIsNamedAndMarkedUntilAnotherLoads)
{
    // A project saved on another machine: its sample's path names nothing here.
    auto xml = juce::XmlDocument::parse (state().toString());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("param_thump_path_sample_0", "/studio/kits/Snappy Rim.wav");
    const auto text = xml->toString();
    processor.setStateInformation (text.toRawUTF8(), (int) text.getNumBytesAsUTF8());
    ASSERT_TRUE (slot().isMissing());

    auto& p = open();
    // The missing sample's name is shown with "(missing)", and the envelope stays disabled.
    EXPECT_EQ (p.getChooser().getSelectedText(), "Snappy Rim (missing)");
    EXPECT_FALSE (p.getEnvelopeButton().isEnabled());
    GuiHarness::writePng (GuiHarness::snapshot (p), "sample-page-missing");

    // Loading a real file clears the missing mark and replaces that list entry.
    p.openChosen (files.wav ("here.wav", 4410));
    EXPECT_FALSE (slot().isMissing());
    EXPECT_EQ (p.getChooser().getSelectedText(), "here");
    EXPECT_EQ (p.getChooser().getItemCount(), 1) << "the missing sample leaves the list";
}

TEST_F (SamplePageTest, TheWaveViewSavesTheLoadedSampleAndNothingBeforeOne)
{
    auto& p = open();
    const auto target = files.folder.getChildFile ("saved.wav");
    // The target already holds text, so a failed export can be seen to have neither overwritten
    // nor moved it.
    ASSERT_TRUE (target.replaceWithText ("an older file"));

    EXPECT_FALSE (p.getWaveView().exportTo (target).wasOk());
    EXPECT_EQ (p.getShower().getText(), "nothing to save yet");
    EXPECT_EQ (target.loadFileAsString(), "an older file") << "nothing written, nothing moved away";

    p.openChosen (files.wav ("good.wav", 4410));
    // The raw sample is kept, to compare the export with what was loaded.
    const auto raw = slot().getRawSample();
    ASSERT_NE (raw, nullptr);
    ASSERT_TRUE (p.getWaveView().exportTo (target).wasOk());
    EXPECT_EQ (p.getShower().getText(), "saved saved.wav");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    // The export is 16-bit, with the raw sample's rate, length and channel count.
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, raw->rate);
    EXPECT_EQ (reader->lengthInSamples, raw->length);
    EXPECT_EQ ((int) reader->numChannels, raw->buffer.getNumChannels());

    juce::AudioBuffer<float> saved ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&saved, 0, saved.getNumSamples(), 0, true, true);
    const auto middle = raw->length / 2;
    // A tolerance of 1/16384 is two steps of 16-bit quantisation.
    EXPECT_NEAR (saved.getSample (0, middle), raw->buffer.getSample (0, middle), 1.0f / 16384) << "the sample as loaded";
}

TEST_F (SamplePageTest, StepsThroughAFolderSkippingWhatDoesNotLoadAndWrapsAround)
{
    auto& p = open();
    // Two valid WAVs, one junk WAV, a text file, and a subfolder with its own WAV; c.WAV has an
    // upper-case extension.
    files.wav ("a.wav", 2000);
    files.junk ("b.wav");
    files.wav ("c.WAV", 3000);
    files.folder.getChildFile ("notes.txt").replaceWithText ("not a sample");
    files.folder.getChildFile ("deeper").createDirectory();
    files.wav ("deeper/d.wav", 2000);

    p.openChosen (files.folder);
    // The list holds this folder's audio files in order, including the unreadable b, and a, the
    // first, plays.
    EXPECT_EQ (p.getChooser().getItems().joinIntoString (" "), "a b c") << "sorted, this folder only, audio files only";
    EXPECT_EQ (playing(), "a.wav");

    struct Step
    {
        int delta;
        const char* expected;
    };

    // Steps skip b because it does not load: up goes a→c, then c→a wrapping; down goes a→c
    // wrapping, then c→a.
    for (const auto& step : { Step { 1, "c.WAV" }, Step { 1, "a.wav" }, Step { -1, "c.WAV" }, Step { -1, "a.wav" } })
    {
        if (step.delta > 0)
            p.getChooser().stepUp();
        else
            p.getChooser().stepDown();

        EXPECT_EQ (playing(), step.expected);
        EXPECT_EQ (p.getChooser().getSelectedText(), juce::File (step.expected).getFileNameWithoutExtension());
    }

    // A page opened later steps through the same list.
    closeEditor();
    auto& again = open();
    EXPECT_EQ (again.getChooser().getItems().joinIntoString (" "), "a b c");
    EXPECT_EQ (again.getChooser().getSelectedText(), "a");
}

TEST_F (SamplePageTest, DroppedFilesLoadAndSeveralBecomeTheList)
{
    auto& p = open();
    const auto one = files.wav ("one.wav", 2000);
    const auto two = files.wav ("two.wav", 2000);
    const auto three = files.wav ("three.wav", 2000);

    // A .txt path is refused and a .wav path is accepted.
    EXPECT_FALSE (p.isInterestedInFileDrag ({ files.folder.getChildFile ("x.txt").getFullPathName() }));
    EXPECT_TRUE (p.isInterestedInFileDrag ({ one.getFullPathName() }));

    p.filesDropped ({ two.getFullPathName() }, 100, 100);
    EXPECT_EQ (playing(), "two.wav");

    // With several files dropped, the first plays and the list keeps drop order without the text
    // file.
    p.filesDropped ({ three.getFullPathName(), one.getFullPathName(), files.folder.getChildFile ("x.txt").getFullPathName() }, 100, 100);
    EXPECT_EQ (playing(), "three.wav");
    EXPECT_EQ (p.getChooser().getItems().joinIntoString (" "), "three one");

    p.getChooser().stepUp();
    EXPECT_EQ (playing(), "one.wav");
}

TEST_F (SamplePageTest, TheToggleButtonsSetTheEnvelopeAndTheTuneSteps)
{
    auto& p = open();
    p.openChosen (files.wav ("hit.wav", 4410));
    ASSERT_TRUE (slot().isLoaded());

    // Turning the envelope off clears the slot's flag and hides the editor.
    mouse->click (p.getEnvelopeButton(), { 10, 10 });
    EXPECT_FALSE (slot().getUseEnvelope());
    EXPECT_FALSE (p.getEnvelopeEditor().isVisible());

    // Tune is set to 0.3, off the semitone grid, so locking again has something to snap.
    parameter (kOffset + SamplePlayerPage::kTune).setValueNotifyingHost (0.3f);
    mouse->click (p.getLockButton(), { 10, 10 });
    // Unlocking writes 0 to kTuneLockNote, and the knob then steps in 0.001.
    EXPECT_EQ (processor.getModel().params.raw (kOffset + SamplePlayerPage::kTuneLockNote), 0.0);
    EXPECT_DOUBLE_EQ (p.getKnob (SamplePlayerPage::kTune)->getInterval(), 0.001);
    EXPECT_EQ (p.getShower().getText(), "tune lock to note off");

    // Locking again snaps the tune to the nearest semitone.
    mouse->click (p.getLockButton(), { 10, 10 });
    EXPECT_EQ (processor.getModel().params.raw (kOffset + SamplePlayerPage::kTuneLockNote), 1.0);
    // 0.3 × 24 = 7.2 rounds to 7, so the tune becomes 7/24.
    EXPECT_FLOAT_EQ ((float) processor.getModel().params.raw (kOffset + SamplePlayerPage::kTune), (float) (7.0 / 24));
    // With the lock back on, the read-out names semitones again.
    EXPECT_EQ (p.readoutFor (SamplePlayerPage::kTune, 13.0 / 24), "106% speed, 1 up");
}

TEST_F (SamplePageTest, ADrawnEnvelopeShapesTheSampleThatPlays)
{
    auto& p = open();
    // 22050 frames, half a second at 44.1 kHz.
    p.openChosen (files.wav ("long.wav", 22050));
    ASSERT_TRUE (settle (processor));

    // The start point pulled to the bottom: the sample fades in from silence.
    auto& editor = p.getEnvelopeEditor();
    // The start point is dragged from top to bottom, 1 pixel inside the editor at both ends.
    mouse->drag (editor, editor.toPixels (0.0, 0.0) + juce::Point<float> (1.0f, 1.0f), editor.toPixels (0.0, 1.0) + juce::Point<float> (1.0f, -1.0f), 8);
    // The tolerance 2/100 is two pixels of the 100-pixel-tall editor.
    EXPECT_NEAR (slot().getSampleShape()[(size_t) SplineFormat::index (0, SplineFormat::kY)], 1.0, 2.0 / 100);
    ASSERT_TRUE (settle (processor));

    auto processed = slot().getProcessedSample();
    ASSERT_NE (processed, nullptr);
    // Sample 10 of the processed sample is nearly silent, yet its peak stays above 0.1, so the
    // fade-in shaped the sound without removing it.
    EXPECT_LT (std::abs (processed->buffer.getSample (0, 10)), 0.01f);
    EXPECT_GT (processed->buffer.getMagnitude (0, 0, processed->length), 0.1f);
}

TEST_F (SamplePageTest, ThePlayTrailFollowsTheNote)
{
    auto& p = open();
    p.openChosen (files.wav ("long.wav", 44100));
    ASSERT_TRUE (settle (processor));
    // Before any note the shown position is negative.
    EXPECT_LT (p.getPositionView().getShownPosition(), 0.0f);

    play (processor, kSlot, 60); // about a third of the second
    p.getPositionView().poll();
    // One poll reads the position: 60 blocks of kBlock samples at 44.1 kHz, in seconds, within
    // 0.02.
    EXPECT_NEAR (p.getPositionView().getShownPosition(), 60.0f * kBlock / 44100.0f, 0.02f);

    // Looked at once the read-out has faded; the note holds its place meanwhile.
    GuiHarness::pumpUntil ([&p] { return ! p.getShower().isActive(); });
    // Even after the read-out has faded, the shown position stays above 0.3.
    EXPECT_GT (p.getPositionView().getShownPosition(), 0.3f);
    GuiHarness::writePng (GuiHarness::snapshot (p), "sample-page-playing");
}
} // namespace
