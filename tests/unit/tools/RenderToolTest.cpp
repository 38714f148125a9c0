// pulsor-render: its options, the demo groove, MIDI file reading, and the built tool run as a
// user runs it.

#include "DemoGroove.h"
#include "MidiFileReader.h"
#include "OfflineRender.h"
#include "RenderOptions.h"
#include "ScratchFolder.h"
#include "plugin/PluginState.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <map>
#include <set>

namespace
{
// Ticks per quarter note for every MIDI file these tests write; at 120 bpm a second is 960 × 120 /
// 60 = 1920 ticks, at 100 bpm 1600.
constexpr int kTicksPerQuarter = 960;

/** Every entry of the folder, hidden ones too: a temporary file left behind is a partial output. */
juce::StringArray namesIn (const ScratchFolder& scratch)
{
    // Holds names only, not paths, so lists taken at two moments compare directly as long as both
    // are sorted the same way.
    juce::StringArray result;

    // Not recursive: only the folder's direct children, so a file written inside a subfolder would
    // not show up, but the subfolder itself would.
    for (const auto& f : scratch.getFolder().findChildFiles (juce::File::findFilesAndDirectories, false))
        result.add (f.getFileName());

    // Case-sensitive sort, giving a stable order so two lists compare equal exactly when they hold
    // the same names.
    result.sort (false);
    return result;
}

// Outcome of one run of the tool; exitCode stays -1 and output stays empty when the process could
// not be started.
struct ToolRun
{
    int exitCode = -1;
    juce::String output;
};

/** Runs the built tool; output is stdout and stderr together. */
ToolRun runTool (const juce::StringArray& arguments)
{
    // PULSOR_RENDER_TOOL is a macro naming the tool's executable; it goes first and the test's
    // arguments follow it unchanged.
    juce::StringArray command { PULSOR_RENDER_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    ToolRun run;

    // A start that fails returns the default ToolRun, whose -1 exit code fails any test that
    // expects success.
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // Reading everything first drains the pipes while the tool runs, so the later wait mostly just
    // collects the exit status; the wait gives up after 120 seconds.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (120000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

/** Writes a sequence timed in seconds as a type-1 file at a steady tempo, or with no tempo event
    at all (then the file is read at 120 bpm by convention). */
void writeMidiFile (const juce::File& file, const juce::MidiMessageSequence& secondsSequence, double tempo, bool withTempoEvent)
{
    // Converts seconds to ticks at the steady tempo, for example 0.75 s at 120 bpm becomes 0.75 ×
    // 1920 = 1440 ticks.
    const auto ticksPerSecond = kTicksPerQuarter * tempo / 60.0;
    juce::MidiMessageSequence track;

    // The tempo meta event holds microseconds per quarter note: 60e6 / 120 = 500000 at 120 bpm,
    // rounded to a whole number for other tempos.
    if (withTempoEvent)
        track.addEvent (juce::MidiMessage::tempoMetaEvent ((int) std::lround (60.0e6 / tempo)), 0.0);

    for (const auto* holder : secondsSequence)
    {
        auto message = holder->message;
        // Each time is rounded to a whole tick, so times read back can differ from the originals
        // by up to half a tick.
        message.setTimeStamp (std::round (message.getTimeStamp() * ticksPerSecond));
        track.addEvent (message);
    }

    // Links each note-on with its note-off in the tick-timed track before it is stored.
    track.updateMatchedPairs();

    juce::MidiFile midi;
    midi.setTicksPerQuarterNote (kTicksPerQuarter);
    midi.addTrack (track);

    // The old file is removed first because a juce::FileOutputStream opened on an existing file
    // appends to it rather than replacing it.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    // An ASSERT inside this void helper returns from the helper only; the calling test carries on
    // and fails later when the file turns out to be unusable.
    ASSERT_TRUE (stream.openedOk());
    // The second argument asks for a type-1 (multi-track format) file, even though it holds just
    // one track.
    ASSERT_TRUE (midi.writeTo (stream, 1));
}

// Five events on channel 10 in time order: note 48 on at 0 s and off at 0.1 s, note 56 on at 0.5 s
// and off at 0.6 s, and controller 7 at 0.75 s, which is the last event and marks the end of the
// file.
juce::MidiMessageSequence threeNotes()
{
    juce::MidiMessageSequence sequence;
    sequence.addEvent (juce::MidiMessage::noteOn (10, 48, 0.5f), 0.0);
    sequence.addEvent (juce::MidiMessage::noteOff (10, 48), 0.1);
    sequence.addEvent (juce::MidiMessage::noteOn (10, 56, 1.0f), 0.5);
    sequence.addEvent (juce::MidiMessage::noteOff (10, 56), 0.6);
    sequence.addEvent (juce::MidiMessage::controllerEvent (10, 7, 100), 0.75);
    return sequence;
}

// What readWav found; the defaults (no channels, zero length) are what an unreadable file reports.
struct WavFacts
{
    int channels = 0;
    double sampleRate = 0.0;
    juce::int64 length = 0;
    int bits = 0;
    bool floatingPoint = false;
    // Starts true and is ANDed with every sample of every channel, so a single NaN or infinity
    // anywhere clears it.
    bool allFinite = true;
    // Largest magnitude over channels 0 and 1 only, the main pair; extra bus channels in an
    // all-buses file do not count toward it.
    float mainPeak = 0.0f;
};

WavFacts readWav (const juce::File& file)
{
    WavFacts facts;
    juce::WavAudioFormat format;
    // The reader takes over the stream; the true flag has the stream deleted if no WAV reader can
    // be made from it.
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (file.createInputStream().release(), true));

    // A missing or non-WAV file leaves the default facts, and their zero channel count fails the
    // format checks.
    if (reader == nullptr)
        return facts;

    facts.channels = (int) reader->numChannels;
    facts.sampleRate = reader->sampleRate;
    facts.length = reader->lengthInSamples;
    facts.bits = (int) reader->bitsPerSample;
    facts.floatingPoint = reader->usesFloatingPointData;

    // The buffer is sized for the whole file, with its 64-bit length narrowed to int.
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, true);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            facts.allFinite = facts.allFinite && std::isfinite (buffer.getSample (ch, i));

    // jmin keeps a mono file from being read past its only channel.
    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        facts.mainPeak = juce::jmax (facts.mainPeak, buffer.getMagnitude (ch, 0, buffer.getNumSamples()));

    return facts;
}

// Returns null when the file is missing or does not parse as XML, which the tests check before
// using the result.
std::unique_ptr<juce::XmlElement> readXml (const juce::File& file)
{
    return juce::parseXML (file);
}
} // namespace

//==============================================================================
TEST (RenderOptions, ReadsEveryOption)
{
    // Mixes the "--name value" and "--name=value" forms, and uses relative paths that are resolved
    // against the current working directory.
    const auto parsed = parseRenderOptions ({ "--midi", "in.mid", "--out=out.wav", "--all-buses", "--rate", "44100",
                                              "--block", "64", "--tempo", "97.5", "--seconds", "3.25", "--tail", "0",
                                              "--state", "a.xml", "--save-state", "b.xml", "--note-map", "gm" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;

    const auto& o = parsed.options;
    const auto here = juce::File::getCurrentWorkingDirectory();
    EXPECT_EQ (o.source, RenderOptions::Source::midiFile);
    EXPECT_EQ (o.midiFile, here.getChildFile ("in.mid"));
    EXPECT_EQ (o.outputFile, here.getChildFile ("out.wav"));
    EXPECT_TRUE (o.allBuses);
    EXPECT_EQ (o.sampleRate, 44100.0);
    EXPECT_EQ (o.blockSize, 64);
    EXPECT_EQ (o.tempo, 97.5);
    EXPECT_TRUE (o.tempoGiven);
    ASSERT_TRUE (o.seconds.has_value());
    EXPECT_EQ (*o.seconds, 3.25);
    EXPECT_EQ (o.tailSeconds, 0.0);
    EXPECT_EQ (o.stateFile, here.getChildFile ("a.xml"));
    EXPECT_EQ (o.saveStateFile, here.getChildFile ("b.xml"));
    EXPECT_EQ (o.noteMap, NoteMap::Kind::generalMidi);
    // The "=" form works for --note-map too, and "classic" chooses the other map.
    EXPECT_EQ (parseRenderOptions ({ "--demo", "--out", "o.wav", "--note-map=classic" }).options.noteMap, NoteMap::Kind::classic);
}

TEST (RenderOptions, DefaultsAndPattern)
{
    // Only a source and an output are given, so every other field shows its default; at the
    // default 120 bpm and 48 kHz, 16 beats last 8 s, which is 384000 samples.
    const auto parsed = parseRenderOptions ({ "--pattern", "11", "--out", "p.wav" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;

    const auto& o = parsed.options;
    EXPECT_EQ (o.source, RenderOptions::Source::pattern);
    EXPECT_EQ (o.pattern, 11);
    EXPECT_FALSE (o.allBuses);
    EXPECT_EQ (o.sampleRate, 48000.0);
    EXPECT_EQ (o.blockSize, 512);
    EXPECT_EQ (o.tempo, 120.0);
    EXPECT_FALSE (o.tempoGiven);
    EXPECT_FALSE (o.seconds.has_value());
    // With no --note-map given, the option stays empty rather than picking a map.
    EXPECT_FALSE (o.noteMap.has_value()) << "the state's map is kept";

    // Four passes of the pattern: 16 beats.
    EXPECT_EQ (OfflineRender::defaultLength (o, 0.0, 120.0), 8 * 48000);
}

TEST (RenderOptions, HelpListsEveryOption)
{
    // --help alone is enough to set showHelp; no source or output is required alongside it.
    ASSERT_TRUE (parseRenderOptions ({ "--help" }).options.showHelp);

    const auto usage = renderUsage();

    // Each option the parser accepts must appear somewhere in the usage text.
    for (auto* option : { "--midi", "--demo", "--pattern", "--out", "--all-buses", "--rate", "--block", "--tempo",
                          "--seconds", "--tail", "--state", "--save-state", "--note-map", "--help" })
        EXPECT_TRUE (usage.contains (option)) << option;
}

TEST (RenderOptions, PlayHeadTempoAndLength)
{
    // Stands for a file whose first tempo event is 90 bpm.
    MidiFileContents midi;
    midi.firstTempo = 90.0;

    const auto parsed = parseRenderOptions ({ "--midi", "a.mid", "--out", "a.wav", "--tail", "1.5" });
    ASSERT_TRUE (parsed.ok()) << parsed.error;
    auto o = parsed.options;
    o.sampleRate = 1000.0;
    // Without --tempo, the file's own first tempo is used; with an empty MidiFileContents the 120
    // bpm default applies instead.
    EXPECT_EQ (OfflineRender::playHeadTempo (o, midi), 90.0);
    EXPECT_EQ (OfflineRender::playHeadTempo (o, {}), 120.0);
    // At a 1000 Hz rate, (2.0004 + 1.5) s × 1000 = 3500.4 samples, rounded up to 3501.
    EXPECT_EQ (OfflineRender::defaultLength (o, 2.0004, 90.0), 3501); // the tail after the last event, rounded up

    o.tempo = 140.0;
    // Once --tempo counts as given, it overrides the file's tempo.
    o.tempoGiven = true;
    EXPECT_EQ (OfflineRender::playHeadTempo (o, midi), 140.0);

    // An explicit --seconds fixes the length by itself, ignoring the last event and the tail: 0.25
    // × 1000 = 250.
    o.seconds = 0.25;
    EXPECT_EQ (OfflineRender::defaultLength (o, 2.0, 90.0), 250);
}

//==============================================================================
// Bad command lines, through the built tool: a non-zero exit, one line naming the problem, and
// nothing written (an existing output stays as it was).

namespace
{
// One rejected command line and a piece of text its error message must contain.
struct BadCommandLine
{
    // Empty for the case with no arguments at all, which must fail with "nothing to render".
    std::vector<const char*> arguments; // "@name" is a file of the scratch folder
    const char* expected;
};

// Lets gtest print a failing case as its argument list rather than as raw bytes.
void PrintTo (const BadCommandLine& line, std::ostream* os)
{
    *os << "{";

    for (auto* argument : line.arguments)
        *os << " " << argument;

    *os << " }";
}

class RenderToolRejects : public testing::TestWithParam<BadCommandLine>
{
};
} // namespace

TEST_P (RenderToolRejects, WithOneLineAndNoOutput)
{
    ScratchFolder scratch;
    // Every case gets the same set of inputs, whether or not it uses them, so that the before and
    // after folder lists always start from the same contents.
    writeMidiFile (scratch.file ("good.mid"), threeNotes(), 120.0, true);
    scratch.file ("garbage.mid").replaceWithText ("this is not a MIDI file");
    // The length is passed explicitly because the data contains zero bytes that would end a C
    // string early.
    scratch.file ("header-only.mid").replaceWithData ("MThd\0\0\0\6\0\1\0\1\1\xe0", 14);
    // Three broken states: XML cut off inside an attribute, XML that never closes, and well-formed
    // XML under a different root tag.
    scratch.file ("garbage.xml").replaceWithText ("<Pulsor param_0=");
    scratch.file ("truncated.xml").replaceWithText ("<Pulsor param_0=\"0.5\"><sequencerDataElement>");
    scratch.file ("other.xml").replaceWithText ("<Other param_0=\"0.5\"/>");
    // Its contents are checked after the run, showing that a rejected run never touches an output
    // file that already exists.
    scratch.file ("existing.wav").replaceWithText ("keep me");
    // Serves both as a MIDI input and as an output to reach the "is a folder" errors.
    scratch.file ("folder").createDirectory();

    juce::StringArray arguments;

    for (auto* argument : GetParam().arguments)
    {
        const juce::String text (argument);
        // "@name" becomes a full path in the scratch folder; "@nowhere/o.wav" therefore points
        // into a subfolder that does not exist.
        arguments.add (text.startsWith ("@") ? scratch.file (text.substring (1)).getFullPathName() : text);
    }

    // Taken after setup and compared after the run, so any new file, hidden temporary files
    // included, fails the test.
    const auto before = namesIn (scratch);
    const auto run = runTool (arguments);
    // Trimmed so that a trailing newline does not count; any newline left over means the message
    // ran to more than one line.
    const auto message = run.output.trim();

    EXPECT_NE (run.exitCode, 0);
    EXPECT_FALSE (message.containsChar ('\n')) << message;
    EXPECT_TRUE (message.startsWith ("pulsor-render: error: ")) << message;
    EXPECT_TRUE (message.contains (GetParam().expected)) << message;
    EXPECT_EQ (namesIn (scratch), before);
    EXPECT_EQ (scratch.file ("existing.wav").loadFileAsString(), "keep me");
}

// The order of checks matters here: "--out --all-buses" must treat the next option as a missing
// value rather than as a file name, and cases with "@existing.wav" as output show that failing
// inputs leave that file alone.
INSTANTIATE_TEST_SUITE_P (
    RenderTool,
    RenderToolRejects,
    testing::Values (
        BadCommandLine { {}, "nothing to render" },
        BadCommandLine { { "--demo" }, "no output file" },
        BadCommandLine { { "--demo", "--out" }, "--out needs a value" },
        BadCommandLine { { "--demo", "--out", "--all-buses" }, "--out needs a value" },
        BadCommandLine { { "--demo", "--midi", "@good.mid", "--out", "@o.wav" }, "only one of" },
        BadCommandLine { { "--demo", "--pattern", "1", "--out", "@o.wav" }, "only one of" },
        BadCommandLine { { "--demo", "--demo", "--out", "@o.wav" }, "more than once" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--bogus" }, "unknown option --bogus" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--note-map", "GM" }, "--note-map must be gm or classic" },
        BadCommandLine { { "--demo", "stray", "--out", "@o.wav" }, "unexpected argument 'stray'" },
        BadCommandLine { { "--demo=yes", "--out", "@o.wav" }, "--demo takes no value" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--rate", "abc" }, "--rate must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--rate", "7999" }, "--rate must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--rate", "48000.5" }, "--rate must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--block", "0" }, "--block must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--block", "65537" }, "--block must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--tempo", "0" }, "--tempo must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--tempo", "-120" }, "--tempo must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--tempo", "nan" }, "--tempo must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--tempo", "inf" }, "--tempo must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--tempo", "120bpm" }, "--tempo must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--seconds", "0" }, "--seconds must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--seconds", "1e9" }, "--seconds must be" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--tail", "-1" }, "--tail must be" },
        BadCommandLine { { "--pattern", "12", "--out", "@o.wav" }, "--pattern must be" },
        BadCommandLine { { "--pattern", "1.5", "--out", "@o.wav" }, "--pattern must be" },
        BadCommandLine { { "--midi", "@good.mid", "--out", "@good.mid" }, "overwrite the MIDI file" },
        BadCommandLine { { "--demo", "--out", "@s.xml", "--save-state", "@s.xml" }, "same file" },
        BadCommandLine { { "--midi", "@missing.mid", "--out", "@existing.wav" }, "does not exist" },
        BadCommandLine { { "--midi", "@garbage.mid", "--out", "@existing.wav" }, "not a readable Standard MIDI File" },
        BadCommandLine { { "--midi", "@header-only.mid", "--out", "@o.wav" }, "not a readable Standard MIDI File" },
        BadCommandLine { { "--midi", "@folder", "--out", "@o.wav" }, "is a folder" },
        BadCommandLine { { "--demo", "--state", "@missing.xml", "--out", "@existing.wav" }, "does not exist" },
        BadCommandLine { { "--demo", "--state", "@garbage.xml", "--out", "@existing.wav" }, "not a saved VorlaPulsor2 state" },
        BadCommandLine { { "--demo", "--state", "@truncated.xml", "--out", "@o.wav" }, "not a saved VorlaPulsor2 state" },
        BadCommandLine { { "--demo", "--state", "@other.xml", "--out", "@o.wav" }, "not a saved VorlaPulsor2 state" },
        BadCommandLine { { "--demo", "--out", "@folder" }, "is a folder" },
        BadCommandLine { { "--demo", "--out", "@nowhere/o.wav" }, "does not exist" },
        BadCommandLine { { "--demo", "--out", "@o.wav", "--save-state", "@nowhere/s.xml" }, "does not exist" }));

//==============================================================================
TEST (RenderTool, DemoRenderHasTheRequestedFormatAndLength)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("demo.wav");
    // A block of 300, which is not a power of two, and 240 bpm, which shortens the demo.
    const auto run = runTool ({ "--demo", "--out", out.getFullPathName(), "--rate", "44100", "--block", "300", "--tempo", "240" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto facts = readWav (out);
    EXPECT_EQ (facts.channels, 2);
    EXPECT_EQ (facts.sampleRate, 44100.0);
    EXPECT_EQ (facts.bits, 32);
    EXPECT_TRUE (facts.floatingPoint);
    // The demo's length at 240 bpm plus the default tail, converted to samples at 44100 Hz and
    // rounded up.
    EXPECT_EQ (facts.length, (juce::int64) std::ceil ((DemoGroove::lengthSeconds (240.0) + RenderOptions::kDefaultTailSeconds) * 44100.0));
    EXPECT_TRUE (facts.allFinite);
    EXPECT_LE (facts.mainPeak, 1.0f); // the output guard holds the main pair within full scale
    // Only the WAV file is written: no state file and no leftover temporary file.
    EXPECT_EQ (namesIn (scratch), juce::StringArray { "demo.wav" });
}

TEST (RenderTool, AllBusesWritesThirtyTwoChannels)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("buses.wav");
    // 1.5 s at the default 48 kHz gives the 72000 samples expected below, with no tail added.
    const auto run = runTool ({ "--demo", "--all-buses", "--out", out.getFullPathName(), "--seconds", "1.5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto facts = readWav (out);
    EXPECT_EQ (facts.channels, 32);
    EXPECT_EQ (facts.sampleRate, 48000.0);
    EXPECT_EQ (facts.length, 72000);
    EXPECT_TRUE (facts.allFinite);
}

TEST (RenderTool, PatternModeRendersAndIsSavedInTheState)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("pattern.wav");
    const auto state = scratch.file ("after.xml");
    // Pattern mode at 150 bpm: 16 beats × 60 / 150 = 6.4 s, which is 307200 samples at 48 kHz,
    // also with no tail added.
    const auto run = runTool ({ "--pattern", "5", "--out", out.getFullPathName(), "--tempo", "150",
                                "--save-state", state.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    EXPECT_EQ (readWav (out).length, (juce::int64) std::llround (16 * 60.0 / 150.0 * 48000.0));

    // The state saved after a pattern render must carry the values of the sequencerMode and
    // sequencerType attributes checked here.
    const auto xml = readXml (state);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("sequencerMode"), 1);
    EXPECT_EQ (xml->getIntAttribute ("sequencerType"), 1);
}

TEST (RenderTool, InterruptedRenderLeavesNothing)
{
    ScratchFolder scratch;
    const auto out = scratch.file ("long.wav");

    // A render of an hour, stopped the way a terminal or a batch script stops it.
    juce::ChildProcess process;
    // The timeout command sends SIGTERM after 2 s to a render set to last an hour, so the tool is
    // stopped partway through writing.
    ASSERT_TRUE (process.start (juce::StringArray { "timeout", "-s", "TERM", "2", PULSOR_RENDER_TOOL, "--demo", "--seconds", "3600",
                                                    "--out", out.getFullPathName() },
                                juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr));
    const auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);

    // A non-zero exit, an "interrupted" error message and an empty folder together show that no
    // partial or temporary file is left behind.
    EXPECT_NE (process.getExitCode(), 0u);
    EXPECT_TRUE (output.contains ("pulsor-render: error: interrupted")) << output;
    EXPECT_TRUE (namesIn (scratch).isEmpty()) << namesIn (scratch).joinIntoString (", ");
}

//==============================================================================
TEST (MidiFileReader, RoundTripsTheDemoGroove)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("groove.mid");
    // A default-constructed SlotTable, which is the default kit.
    const SlotTable kit;
    const auto groove = DemoGroove::makeSequence (kit, 100.0);
    writeMidiFile (file, groove, 100.0, true);

    MidiFileContents contents;
    // An empty string means success; 120 is the tempo used only when the file has no tempo event
    // of its own.
    ASSERT_EQ (readMidiFile (file, 120.0, contents), "");
    ASSERT_TRUE (contents.firstTempo.has_value());
    EXPECT_NEAR (*contents.firstTempo, 100.0, 1e-6);
    ASSERT_EQ (contents.events.getNumEvents(), groove.getNumEvents());

    // One tick at 100 bpm is 60 / (100 × 960) = 0.000625 s, which bounds the rounding error
    // introduced by writeMidiFile.
    const auto tick = 60.0 / (100.0 * kTicksPerQuarter);

    for (int i = 0; i < groove.getNumEvents(); ++i)
    {
        const auto& expected = groove.getEventPointer (i)->message;
        const auto& read = contents.events.getEventPointer (i)->message;
        EXPECT_NEAR (read.getTimeStamp(), expected.getTimeStamp(), tick) << "event " << i;
        // The descriptions are compared so that note, channel, velocity and message kind all
        // match, not just the timing.
        EXPECT_EQ (read.getDescription(), expected.getDescription()) << "event " << i;
    }

    // The read file must end where the groove ends, to within one tick.
    EXPECT_NEAR (contents.endSeconds, DemoGroove::lengthSeconds (100.0), tick);
}

TEST (MidiFileReader, FileWithoutTempoPlaysAtTheGivenTempo)
{
    ScratchFolder scratch;
    const auto file = scratch.file ("untimed.mid");

    // Written at 120 bpm without a tempo event: a beat is 960 ticks.
    writeMidiFile (file, threeNotes(), 120.0, false);

    MidiFileContents at120, at60;
    // Read twice with different fallback tempos, since the file has no tempo event to override
    // them.
    ASSERT_EQ (readMidiFile (file, 120.0, at120), "");
    ASSERT_EQ (readMidiFile (file, 60.0, at60), "");
    EXPECT_FALSE (at120.firstTempo.has_value());

    ASSERT_EQ (at120.events.getNumEvents(), 5);
    ASSERT_EQ (at60.events.getNumEvents(), 5);
    // Event 2 is the note-on written at tick 960: 0.5 s at 120 bpm, but one full second at 60 bpm.
    EXPECT_NEAR (at120.events.getEventTime (2), 0.5, 1e-9);
    EXPECT_NEAR (at60.events.getEventTime (2), 1.0, 1e-9);
    // The controller sits at tick 1440, so the file ends at 1.5 s when read at 60 bpm.
    EXPECT_NEAR (at60.endSeconds, 1.5, 1e-9);
}

TEST (RenderTool, RendersAMidiFileToItsEndPlusTheTail)
{
    ScratchFolder scratch;
    const auto midi = scratch.file ("notes.mid");
    writeMidiFile (midi, threeNotes(), 120.0, true);

    const auto out = scratch.file ("notes.wav");
    // A half-second tail and a block of 128 samples.
    const auto run = runTool ({ "--midi", midi.getFullPathName(), "--out", out.getFullPathName(), "--tail", "0.5", "--block", "128" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // The last event (the controller) is at 0.75 s.
    const auto facts = readWav (out);
    EXPECT_EQ (facts.channels, 2);
    // (0.75 + 0.5) × 48000 = 60000 samples at the default rate.
    EXPECT_EQ (facts.length, (juce::int64) std::ceil ((0.75 + 0.5) * 48000.0));
}

//==============================================================================
TEST (RenderTool, StateRoundTrip)
{
    ScratchFolder scratch;
    const auto first = scratch.file ("first.xml");
    // The first run starts from the default state and saves it, giving a reference state to feed
    // back in.
    ASSERT_EQ (runTool ({ "--demo", "--seconds", "0.2", "--out", scratch.file ("a.wav").getFullPathName(),
                          "--save-state", first.getFullPathName() })
                   .exitCode,
               0);

    auto xml = readXml (first);
    ASSERT_NE (xml, nullptr);
    // The saved state's root element is Pulsor.
    ASSERT_TRUE (xml->hasTagName ("Pulsor"));

    // Given back unchanged, a state is saved again byte for byte (hosts compare them).
    const auto unchanged = scratch.file ("unchanged.xml");
    ASSERT_EQ (runTool ({ "--demo", "--seconds", "0.2", "--state", first.getFullPathName(), "--out",
                          scratch.file ("u.wav").getFullPathName(), "--save-state", unchanged.getFullPathName() })
                   .exitCode,
               0);
    // The whole file is compared as text, so even attribute order and number formatting have to
    // stay the same.
    EXPECT_EQ (unchanged.loadFileAsString(), first.loadFileAsString());

    // A user's changes: a volume, a type, the routing and the sequencer (values a float holds
    // exactly, because the host path stores parameters as floats).
    xml->setAttribute ("param_47", "0.25");
    xml->setAttribute ("param_1004", "0.375");
    xml->setAttribute ("drum_slot_6_type", DrumType::kSnare);
    xml->setAttribute ("instrument_buffer_to_group_1", 1);
    xml->setAttribute ("sequencerShuffle", "0.5");
    const auto edited = scratch.file ("edited.xml");
    // The edited state goes to a new file; xml is still needed afterwards as the list of
    // attributes the saved state must keep.
    ASSERT_TRUE (xml->writeTo (edited));

    const auto second = scratch.file ("second.xml");
    const auto run = runTool ({ "--demo", "--seconds", "0.2", "--state", edited.getFullPathName(), "--out",
                                scratch.file ("b.wav").getFullPathName(), "--save-state", second.getFullPathName() });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto saved = readXml (second);
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (saved->getDoubleAttribute ("param_47"), 0.25);
    EXPECT_EQ (saved->getDoubleAttribute ("param_1004"), 0.375);
    EXPECT_EQ (saved->getIntAttribute ("drum_slot_6_type"), DrumType::kSnare);
    EXPECT_EQ (saved->getIntAttribute ("instrument_buffer_to_group_1"), 1);
    EXPECT_EQ (saved->getDoubleAttribute ("sequencerShuffle"), 0.5);

    // Everything else comes back as it went in; the host path stores parameters as floats, so
    // a parameter comes back float-rounded.
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto name = xml->getAttributeName (i);

        // Only "param_" followed by digits alone counts as a parameter; those are compared
        // numerically against the input rounded through float, and every other attribute has to
        // match as a string.
        if (name.startsWith ("param_") && name.substring (6).containsOnly ("0123456789"))
            EXPECT_EQ (PluginState::parseDouble (saved->getStringAttribute (name)),
                       (double) (float) *PluginState::parseDouble (xml->getStringAttribute (name)))
                << name.toStdString();
        else
            EXPECT_EQ (saved->getStringAttribute (name), xml->getAttributeValue (i)) << name.toStdString();
    }
}

//==============================================================================
// Sound through the tool: a kit whose first slot holds a Morpha drum (a voice that sounds with
// its defaults), played by a MIDI file and by a sequencer pattern.

namespace
{
/** A saved state of the default instrument with slot 0 turned into a Morpha drum. */
juce::File writeMorphaKitState (const ScratchFolder& scratch, int patternWithSlot0OnStepsZeroAndEight = -1)
{
    // Saving the default state from a short demo render; EXPECT rather than ASSERT is used because
    // gtest's ASSERT macros need a function that returns void.
    const auto base = scratch.file ("base.xml");
    EXPECT_EQ (runTool ({ "--demo", "--seconds", "0.1", "--out", scratch.file ("base.wav").getFullPathName(), "--save-state",
                          base.getFullPathName() })
                   .exitCode,
               0);

    auto xml = readXml (base);
    EXPECT_NE (xml, nullptr);

    // A failed read returns a default juce::File, which the calling test then passes to the tool
    // as its state file.
    if (xml == nullptr)
        return {};

    xml->setAttribute ("drum_slot_0_type", DrumType::kMorpha);

    // The default of -1 leaves every pattern untouched.
    if (patternWithSlot0OnStepsZeroAndEight >= 0)
    {
        auto* patterns = xml->getChildByName ("sequencerDataElement");
        EXPECT_NE (patterns, nullptr);

        // Steps 0 and 8 of the chosen pattern are switched on for slot 0 by adding a child
        // element, named after SequencerSettings::stepIndex, that holds the text "y".
        for (int step : { 0, 8 })
            patterns->createNewChildElement ("sequencerData_trig_"
                                             + juce::String (SequencerSettings::stepIndex (patternWithSlot0OnStepsZeroAndEight, step, 0)))
                ->addTextElement ("y");
    }

    const auto state = scratch.file ("morpha.xml");
    EXPECT_TRUE (xml->writeTo (state));
    return state;
}

/** Index of the first sample of the main pair above a small threshold, or -1. */
juce::int64 firstSound (const juce::File& wav)
{
    // Reads the file the same way readWav does but keeps all of its samples.
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));

    if (reader == nullptr)
        return -1;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    // Only channels 0 and 1, the main pair, are scanned; a sample counts as sound once its
    // magnitude exceeds 1e-4 on either channel.
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        if (std::abs (buffer.getSample (0, i)) > 1.0e-4f || std::abs (buffer.getSample (1, i)) > 1.0e-4f)
            return i;

    return -1;
}
} // namespace

TEST (RenderTool, MidiNotesSoundAtTheirTime)
{
    ScratchFolder scratch;
    const auto state = writeMorphaKitState (scratch);

    // Note 48 plays slot 0, half a second in.
    juce::MidiMessageSequence notes;
    // Note 48 falls on slot 0 in the Morpha kit; at 0.5 s it starts at sample 24000 at 48 kHz.
    notes.addEvent (juce::MidiMessage::noteOn (10, 48, 1.0f), 0.5);
    notes.addEvent (juce::MidiMessage::noteOff (10, 48), 0.6);
    const auto midi = scratch.file ("late.mid");
    writeMidiFile (midi, notes, 120.0, true);

    const auto out = scratch.file ("late.wav");
    const auto run = runTool ({ "--midi", midi.getFullPathName(), "--state", state.getFullPathName(), "--out",
                                out.getFullPathName(), "--block", "300", "--tail", "0.5" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // Silence until the note, then the drum, from its own sample on (a 1 ms window for an
    // attack that starts near zero).
    const auto onset = firstSound (out);
    // 24000 to 24048 is a window of 48 samples, 1 ms at 48 kHz.
    EXPECT_GE (onset, 24000);
    EXPECT_LE (onset, 24048);
}

TEST (RenderTool, PatternPlaysTheChosenPattern)
{
    ScratchFolder scratch;
    // Pattern 7 gets slot 0 on steps 0 and 8; every other pattern keeps what the base state had.
    const auto state = writeMorphaKitState (scratch, 7);

    const auto played = scratch.file ("seven.wav");
    const auto other = scratch.file ("three.wav");

    // Both renders use the same state for one second each, differing only in the chosen pattern.
    for (auto [pattern, out] : { std::pair<const char*, juce::File> { "7", played }, { "3", other } })
    {
        const auto run = runTool ({ "--pattern", pattern, "--state", state.getFullPathName(), "--seconds", "1",
                                    "--out", out.getFullPathName() });
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    // Pattern 7 has slot 0 on its first step: the drum starts with the render. Pattern 3 is
    // empty.
    const auto onset = firstSound (played);
    EXPECT_GE (onset, 0);
    // Sound within 48 samples of the start, because the hit on step 0 falls on the very first
    // sample.
    EXPECT_LE (onset, 48);
    // -1 means no sample of the whole pattern 3 render passed the threshold.
    EXPECT_EQ (firstSound (other), -1);
}

//==============================================================================
// A General MIDI drum file through the tool, on the default kit: with the General MIDI map
// each drum's bus answers its notes; with the classic map those notes miss the kit.

namespace
{
// A drum note, the slot whose bus has to answer it on the default kit, and its time in seconds.
struct GmHit
{
    int note;
    int slot;
    double seconds;
};

// Kick, snare, closed and open hi-hat, three toms, crash, half a second apart.
constexpr GmHit kGmHits[] = { { 36, 0, 0.25 }, { 38, 8, 0.75 }, { 42, 3, 1.25 }, { 46, 3, 1.75 },
                              { 41, 5, 2.25 }, { 45, 6, 2.75 }, { 48, 7, 3.25 }, { 49, 9, 3.75 } };

// An empty buffer is returned when the file cannot be read.
juce::AudioBuffer<float> readAllChannels (const juce::File& wav)
{
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

/** Peak of a slot's bus over [from, to) seconds at 48 kHz. */
float busPeak (const juce::AudioBuffer<float>& buffer, int slot, double from, double to)
{
    // Seconds are turned into sample indices by truncating at 48 kHz, and the end is clamped to
    // the buffer's length.
    const auto start = (int) (from * 48000.0);
    const auto length = juce::jmin ((int) (to * 48000.0), buffer.getNumSamples()) - start;
    // Each bus is a stereo pair, so the bus of kFirstSlotBus + slot begins at twice that number,
    // and both of its channels are measured.
    const auto channel = 2 * (ThudraSynthesizer::kFirstSlotBus + slot);
    return juce::jmax (buffer.getMagnitude (channel, start, length), buffer.getMagnitude (channel + 1, start, length));
}
} // namespace

TEST (RenderTool, AGeneralMidiFilePlaysTheKitWithTheGeneralMidiMap)
{
    ScratchFolder scratch;
    juce::MidiMessageSequence notes;

    for (const auto& hit : kGmHits)
    {
        notes.addEvent (juce::MidiMessage::noteOn (10, hit.note, 0.9f), hit.seconds);
        notes.addEvent (juce::MidiMessage::noteOff (10, hit.note), hit.seconds + 0.1);
    }

    const auto midi = scratch.file ("gm.mid");
    writeMidiFile (midi, notes, 120.0, true);

    // One all-buses render for each map, keyed by the map's name.
    std::map<juce::String, juce::AudioBuffer<float>> renders;

    for (auto* map : { "gm", "classic" })
    {
        const auto out = scratch.file (juce::String (map) + ".wav");
        const auto run = runTool ({ "--midi", midi.getFullPathName(), "--note-map", map, "--all-buses", "--out",
                                    out.getFullPathName(), "--tail", "0.5" });
        ASSERT_EQ (run.exitCode, 0) << run.output;
        // All channels are kept so that each slot's bus can be measured separately.
        renders[map] = readAllChannels (out);
        ASSERT_EQ (renders[map].getNumChannels(), ThudraSynthesizer::kNumOutputChannels);
    }

    // kHeard is the peak a drum must reach just after its note, and kSilent the most a bus may
    // show while it should be quiet.
    constexpr float kHeard = 1.0e-3f, kSilent = 1.0e-5f;
    const auto& gm = renders["gm"];

    for (const auto& hit : kGmHits)
    {
        // The drum starts within a few milliseconds of its note, and its bus was quiet before
        // its first note.
        EXPECT_GT (busPeak (gm, hit.slot, hit.seconds, hit.seconds + 0.005), kHeard) << "note " << hit.note;

        // The first hit on the same slot; for note 46 on slot 3 this is note 42 at 1.25 s, so the
        // silence check ends there.
        const auto first = std::find_if (std::begin (kGmHits), std::end (kGmHits), [&] (const GmHit& h) { return h.slot == hit.slot; });
        EXPECT_LT (busPeak (gm, hit.slot, 0.0, first->seconds), kSilent) << "note " << hit.note;
    }

    // The open hi-hat rings on where the closed one has died away.
    EXPECT_GT (busPeak (gm, 3, 1.75 + 0.3, 1.75 + 0.35), 4.0f * busPeak (gm, 3, 1.25 + 0.3, 1.25 + 0.35));

    // Classic: note mod 24 falls beyond the kit's twelve positions, but for the last tom and
    // the crash (48 and 49: the first two kicks).
    for (int slot : { 3, 5, 6, 7, 8, 9 })
        EXPECT_LT (busPeak (renders["classic"], slot, 0.0, 5.0), kSilent) << "slot " << slot;
}

//==============================================================================
// The demo groove plays the drums it means to, through the engine's own note map.

namespace
{
// A named kit: one drum type number for each user slot.
struct Kit
{
    const char* name;
    std::array<int, kNumUserSlots> types;
};

void PrintTo (const Kit& kit, std::ostream* os)
{
    *os << kit.name;
}

class DemoGrooveOnKit : public testing::TestWithParam<Kit>
{
};
} // namespace

TEST_P (DemoGrooveOnKit, HitsLandOnTheirSlots)
{
    // Runs in-process on a processor, with no tool involved, so the engine's own note map can be
    // queried directly.
    VorlaPulsorAudioProcessor processor;
    auto& table = processor.getModel().slotTable;
    auto& engine = processor.getEngine();

    for (int slot = 0; slot < kNumUserSlots; ++slot)
        table.setType (slot, GetParam().types[(size_t) slot]);

    // Both recomputations run after every type has been set and before any note or hit is read, so
    // that they reflect the kit under test.
    table.recomputeFirstNotes();
    engine.recomputeNoteToSlot();

    const double tempo = 132.0;
    // A sixteenth-note step: 60 / 132 / 4 ≈ 0.114 s.
    const auto step = 60.0 / tempo / 4.0;
    const auto hits = DemoGroove::hits (table, tempo);
    ASSERT_FALSE (hits.empty());

    std::set<std::pair<int, bool>> typesPlayed; // (type, open)
    std::set<float> velocities;
    std::set<std::tuple<double, int, bool>> seen;

    for (const auto& hit : hits)
    {
        const auto note = DemoGroove::noteFor (table, hit.slot, hit.open);
        // Notes repeat every kNotePositions, so the engine only sees the note's position within
        // that range.
        const auto position = note % kNotePositions;

        // The engine's mapping: the note plays the intended slot, and opens a hi-hat only when
        // meant to.
        EXPECT_EQ (engine.noteToSlot (position), hit.slot) << "note " << note;
        // A hit is open exactly when the position just below it maps to the same slot, so an open
        // hi-hat sounds one note above that slot's closed note.
        EXPECT_EQ (position > 0 && engine.noteToSlot (position - 1) == hit.slot, hit.open) << "note " << note;

        const auto steps = hit.seconds / step;
        // Each hit falls on a whole step, allowing only floating-point error.
        EXPECT_NEAR (steps, std::round (steps), 1e-9);
        EXPECT_GE (hit.seconds, 0.0);
        // No hit lies later than kBars × kStepsPerBar steps; the end point itself is allowed.
        EXPECT_LE (hit.seconds, DemoGroove::kBars * DemoGroove::kStepsPerBar * step + 1e-9);
        EXPECT_GT (hit.velocity, 0.0f);
        EXPECT_LE (hit.velocity, 1.0f);
        // A duplicate (time, slot, open) triple fails the insert and is reported as two hits at
        // once.
        EXPECT_TRUE (seen.insert ({ hit.seconds, hit.slot, hit.open }).second) << "two hits on one slot at once";

        typesPlayed.insert ({ table.type (hit.slot), hit.open });
        velocities.insert (hit.velocity);
    }

    // Every drum the kit has is played, the open hi-hat where the kit has one.
    for (int slot = 0; slot < kNumUserSlots; ++slot)
    {
        const auto type = table.type (slot);

        // Empty, sample and Morpha slots are not expected to be played.
        if (type != DrumType::kEmpty && type != DrumType::kSample && type != DrumType::kMorpha)
            EXPECT_EQ (typesPlayed.count ({ type, false }), 1u) << DrumType::name (type);
    }

    bool openHatAvailable = false;

    // The last slot is left out of the search, so the HiHatOnlyInLastSlot kit expects no open hit
    // at all.
    for (int slot = 0; slot < kNumUserSlots - 1; ++slot)
        openHatAvailable = openHatAvailable || table.type (slot) == DrumType::kHiHat;

    EXPECT_EQ (typesPlayed.count ({ DrumType::kHiHat, true }), openHatAvailable ? 1u : 0u);
    // At least ten different velocities across the groove.
    EXPECT_GE (velocities.size(), 10u);

    // The MIDI form carries the same hits.
    const auto sequence = DemoGroove::makeSequence (table, tempo);
    int noteOns = 0;

    for (const auto* holder : sequence)
        noteOns += holder->message.isNoteOn() ? 1 : 0;

    // The MIDI sequence carries exactly one note-on for each hit.
    EXPECT_EQ (noteOns, (int) hits.size());
    EXPECT_LE (sequence.getEndTime(), DemoGroove::lengthSeconds (tempo) + 1e-9);
}

// Each kit's name becomes its test name through the last argument.
INSTANTIATE_TEST_SUITE_P (
    RenderTool,
    DemoGrooveOnKit,
    testing::Values (
        Kit { "Default", { 0, 0, 0, 1, 1, 2, 2, 2, 3, 4 } },
        Kit { "OneOfEach", { 3, 0, 2, 4, 1, 7, 7, 5, 6, 7 } },
        Kit { "HiHatOnlyInLastSlot", { 0, 3, 2, 2, 4, 7, 7, 7, 7, 1 } },
        Kit { "AllHiHats", { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } }),
    [] (const testing::TestParamInfo<Kit>& info) { return std::string (info.param.name); });

TEST (DemoGroove, DefaultKitNotes)
{
    // The default kit's first notes are 0, 1, 2, 3, 5, 7, 8, 9, 10, 11: the groove plays the
    // octave from 48 (a multiple of the 24 note positions; 36 would be position 12, which no
    // slot owns).
    const SlotTable kit;
    // Counts note-ons per note number; std::map keeps the keys in order, so begin and rbegin give
    // the lowest and highest notes.
    std::map<int, int> notes;

    for (const auto* holder : DemoGroove::makeSequence (kit, 120.0))
        if (holder->message.isNoteOn())
            ++notes[holder->message.getNoteNumber()];

    // 52 sits one above slot 3's note 51, following the open-hi-hat rule checked in
    // HitsLandOnTheirSlots.
    for (int note : { 48, 49, 50, 51, 52, 53, 55, 56, 57, 58, 59 })
        EXPECT_GT (notes[note], 0) << note;

    EXPECT_EQ (notes.begin()->first, 48);
    EXPECT_EQ (notes.rbegin()->first, 59);

    // It ends on the downbeat after the eighth bar.
    EXPECT_NEAR (DemoGroove::makeSequence (kit, 120.0).getEndTime(), DemoGroove::lengthSeconds (120.0), 1e-9);
    // Eight bars of 2 s each at 120 bpm make 16 s, and the groove's length adds 0.0625 s to that.
    EXPECT_NEAR (DemoGroove::lengthSeconds (120.0), 16.0 + 0.0625, 1e-12);
}
