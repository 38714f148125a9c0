/*
 * Turns the command-line arguments into RenderOptions and checks them in two separate steps. A
 * Parser walks the arguments once. It keeps the index, the current option name, any "=value" part
 * and the names already seen. Each option's branch pulls its value through flag, value, integerIn
 * or numberIn; these record only the first error and return nothing, and the walk stops at that
 * error. After the walk, checkCombination checks the options against each other unless --help or
 * --list-kits was given. checkRenderFiles then checks the named files against the file system.
 */
#include "RenderOptions.h"

#include <charconv>
#include <cmath>

namespace
{
/** The whole text (blanks around it aside) as one number, read the same in every locale. */
template <typename Number>
std::optional<Number> parseWhole (const juce::String& text)
{
    // Blanks around the number are trimmed, so " 90 " reads as 90. from_chars then reads the UTF-8
    // bytes without looking at the locale's decimal mark.
    const auto utf8 = text.trim().toStdString();
    const auto* first = utf8.data();
    const auto* last = first + utf8.size();

    // A leading "+" is allowed, as the C library's readers allow it, but not "+-".
    if (first != last && *first == '+' && ++first != last && *first == '-')
        return std::nullopt;

    Number value {};
    const auto [end, error] = std::from_chars (first, last, value);

    // first == last catches empty text and a lone "+". end != last refuses trailing text such as
    // "90bpm", or "1.5" read as a long. A value outside the type's range sets an error and is
    // refused too.
    if (first == last || error != std::errc() || end != last)
        return std::nullopt;

    return value;
}

std::optional<double> parseNumber (const juce::String& text)
{
    const auto value = parseWhole<double> (text);
    // from_chars accepts "inf" and "nan" for a double; they are refused here, so every later limit
    // comparison sees a finite number.
    return value && std::isfinite (*value) ? value : std::nullopt;
}

std::optional<int> parseInteger (const juce::String& text)
{
    const auto value = parseWhole<long> (text);

    // Bounded to plus or minus one billion, which fits in an int, before the cast; every option
    // range checked later lies inside this.
    if (! value || *value < -1000000000L || *value > 1000000000L)
        return std::nullopt;

    return static_cast<int> (*value);
}

juce::String formatLimit (double v)
{
    // Whole limits print without a fraction: 8000.0 gives "8000", 0.5 gives "0.5".
    return v == std::floor (v) ? juce::String (static_cast<juce::int64> (v)) : juce::String (v);
}

/** Walks the arguments; every option may be given once, as "--name value" or "--name=value". */
class Parser
{
public:
    explicit Parser (const juce::StringArray& args) : arguments (args) {}

    RenderOptionsResult run()
    {
        RenderOptionsResult result;
        auto& o = result.options;

        // index is a member because value() moves it past a consumed value. The loop ends at the
        // first recorded error.
        for (index = 0; index < arguments.size() && error.isEmpty(); ++index)
        {
            auto argument = arguments[index];
            inlineValue.reset();

            // "--tempo=90" splits into "--tempo" and "90". "--kit=" gives an empty inline value,
            // which value() refuses. Arguments that do not start with "--" are never split.
            if (argument.startsWith ("--") && argument.contains ("="))
            {
                inlineValue = argument.fromFirstOccurrenceOf ("=", false, false);
                argument = argument.upToFirstOccurrenceOf ("=", false, false);
            }

            if (! argument.startsWith ("--"))
            {
                fail ("unexpected argument '" + argument + "'");
                break;
            }

            // seen holds names without their values, so "--tempo 90 --tempo=100" counts as a
            // repeat.
            if (seen.contains (argument))
            {
                fail (argument + " given more than once");
                break;
            }

            seen.add (argument);
            current = argument;

            // When a value is bad, the helper records the error and returns nothing, so the option
            // keeps its default.
            if (argument == "--help")
                o.showHelp = flag();
            else if (argument == "--list-kits")
                o.listKits = flag();
            else if (argument == "--kit")
            {
                if (auto v = value())
                    o.kitName = *v;
            }
            else if (argument == "--demo")
                setSource (o, RenderOptions::Source::demo, flag());
            else if (argument == "--all-buses")
                o.allBuses = flag();
            else if (argument == "--midi")
            {
                if (auto v = value())
                {
                    setSource (o, RenderOptions::Source::midiFile, true);
                    o.midiFile = toFile (*v);
                }
            }
            else if (argument == "--pattern")
            {
                // Pattern numbers run from 0 to kNumPatterns - 1.
                if (auto v = integerIn (0, RenderOptions::kNumPatterns - 1))
                {
                    setSource (o, RenderOptions::Source::pattern, true);
                    o.pattern = *v;
                }
            }
            else if (argument == "--out")
            {
                if (auto v = value())
                    o.outputFile = toFile (*v);
            }
            else if (argument == "--state")
            {
                if (auto v = value())
                    o.stateFile = toFile (*v);
            }
            else if (argument == "--save-state")
            {
                if (auto v = value())
                    o.saveStateFile = toFile (*v);
            }
            else if (argument == "--rate")
            {
                // The rate must be a whole number: 44100.5 is refused.
                if (auto v = integerIn ((int) RenderOptions::kMinSampleRate, (int) RenderOptions::kMaxSampleRate))
                    o.sampleRate = *v;
            }
            else if (argument == "--block")
            {
                if (auto v = integerIn (1, RenderOptions::kMaxBlockSize))
                    o.blockSize = *v;
            }
            else if (argument == "--tempo")
            {
                // tempoGiven records an explicit --tempo even when it equals the default.
                if (auto v = numberIn (RenderOptions::kMinTempo, RenderOptions::kMaxTempo, true))
                {
                    o.tempo = *v;
                    o.tempoGiven = true;
                }
            }
            else if (argument == "--seconds")
            {
                // lowIncluded is false here, so --seconds must be above 0: "--seconds 0" fails
                // with "--seconds must be a number above 0 up to 3600, not '0'".
                if (auto v = numberIn (0.0, RenderOptions::kMaxSeconds, false))
                    o.seconds = *v;
            }
            else if (argument == "--tail")
            {
                // A tail of 0 is allowed.
                if (auto v = numberIn (0.0, RenderOptions::kMaxTailSeconds, true))
                    o.tailSeconds = *v;
            }
            else
            {
                // No break is needed here: the loop condition stops once error is set.
                fail ("unknown option " + argument);
            }
        }

        // --help and --list-kits skip the combination check, so they work without a source or
        // --out.
        if (error.isEmpty() && ! o.showHelp && ! o.listKits)
            checkCombination (o);

        result.error = error;
        return result;
    }

private:
    void fail (const juce::String& message)
    {
        // Only the first message is kept; later calls, such as a branch failing after a helper
        // already failed, change nothing.
        if (error.isEmpty())
            error = message;
    }

    bool flag()
    {
        // "--demo=yes" is refused. The flag still reports true, but the recorded error ends the
        // parse.
        if (inlineValue.has_value())
            fail (current + " takes no value");

        return true;
    }

    std::optional<juce::String> value()
    {
        if (inlineValue.has_value())
        {
            if (inlineValue->isEmpty())
            {
                fail (current + " needs a value");
                return std::nullopt;
            }

            return inlineValue;
        }

        // A following argument that starts with "--" counts as a missing value, so such a value
        // can only be given inline, as "--out=--x.wav".
        if (index + 1 >= arguments.size() || arguments[index + 1].startsWith ("--"))
        {
            fail (current + " needs a value");
            return std::nullopt;
        }

        // The pre-increment consumes the value, so the loop's own ++index moves on to the next
        // option.
        return arguments[++index];
    }

    std::optional<int> integerIn (int low, int high)
    {
        const auto text = value();

        if (! text)
            return std::nullopt;

        const auto v = parseInteger (*text);

        // Both ends are inclusive: "--block 0" gives "--block must be a whole number from 1 to
        // 65536, not '0'".
        if (! v || *v < low || *v > high)
        {
            fail (current + " must be a whole number from " + juce::String (low) + " to " + juce::String (high)
                  + ", not '" + *text + "'");
            return std::nullopt;
        }

        return v;
    }

    std::optional<double> numberIn (double low, double high, bool lowIncluded)
    {
        const auto text = value();

        if (! text)
            return std::nullopt;

        const auto v = parseNumber (*text);

        // lowIncluded chooses between a closed and an open lower end; the upper end is always
        // inclusive.
        if (! v || (lowIncluded ? *v < low : *v <= low) || *v > high)
        {
            fail (current + " must be a number " + (lowIncluded ? "from " : "above ") + formatLimit (low)
                  + (lowIncluded ? " to " : " up to ") + formatLimit (high) + ", not '" + *text + "'");
            return std::nullopt;
        }

        return v;
    }

    void setSource (RenderOptions& o, RenderOptions::Source source, bool given)
    {
        if (! given)
            return;

        // A second source option, as in "--demo --pattern 3", is an error whichever comes first.
        if (o.source != RenderOptions::Source::none)
            fail ("give only one of --midi, --demo and --pattern");
        else
            o.source = source;
    }

    static juce::File toFile (const juce::String& path)
    {
        // getChildFile keeps an absolute path as it is.
        return juce::File::getCurrentWorkingDirectory().getChildFile (path);
    }

    void checkCombination (const RenderOptions& o)
    {
        // The first rule that fails is reported. By the time the output is compared with other
        // files it is known to be set, so an unset file (an empty File) never matches it.
        if (o.source == RenderOptions::Source::none)
            fail ("nothing to render: give --midi FILE, --demo or --pattern N");
        else if (o.outputFile == juce::File())
            fail ("no output file: give --out FILE.wav");
        else if (o.outputFile == o.midiFile && o.source == RenderOptions::Source::midiFile)
            fail ("--out would overwrite the MIDI file");
        else if (o.outputFile == o.stateFile)
            fail ("--out would overwrite the state file");
        else if (o.outputFile == o.saveStateFile)
            fail ("--out and --save-state name the same file");
        else if (o.kitName.isNotEmpty() && o.stateFile != juce::File())
            fail ("give only one of --kit and --state");
    }

    // Refers to the caller's array, which must outlive the Parser; parseRenderOptions uses it only
    // within one call.
    const juce::StringArray& arguments;
    int index = 0;
    juce::String current;
    // Set only when the current argument had an "=", and reset for each argument.
    std::optional<juce::String> inlineValue;
    juce::StringArray seen;
    juce::String error;
};

juce::String checkInputFile (const juce::File& file, const juce::String& what)
{
    // The checks run in order, so a missing file is reported as missing rather than as unreadable.
    if (! file.exists())
        return what + " " + file.getFullPathName() + " does not exist";

    if (file.isDirectory())
        return what + " " + file.getFullPathName() + " is a folder";

    if (! file.hasReadAccess())
        return what + " " + file.getFullPathName() + " cannot be read";

    return {};
}

juce::String checkOutputFile (const juce::File& file, const juce::String& what)
{
    // An existing file is accepted. Only its folder must exist and be writable, because no folder
    // is created here.
    if (file.isDirectory())
        return what + " " + file.getFullPathName() + " is a folder";

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        return "the folder of " + what + " " + file.getFullPathName() + " does not exist";

    if (! folder.hasWriteAccess())
        return "the folder of " + what + " " + file.getFullPathName() + " is not writable";

    return {};
}
} // namespace

RenderOptionsResult parseRenderOptions (const juce::StringArray& arguments)
{
    return Parser (arguments).run();
}

juce::String checkRenderFiles (const RenderOptions& options)
{
    juce::String problem;

    // Each check runs only while no problem has been found, so the first problem is returned,
    // inputs before outputs.
    if (options.source == RenderOptions::Source::midiFile)
        problem = checkInputFile (options.midiFile, "MIDI file");

    if (problem.isEmpty() && options.stateFile != juce::File())
        problem = checkInputFile (options.stateFile, "state file");

    if (problem.isEmpty())
        problem = checkOutputFile (options.outputFile, "output file");

    if (problem.isEmpty() && options.saveStateFile != juce::File())
        problem = checkOutputFile (options.saveStateFile, "state file");

    return problem;
}

juce::String renderUsage()
{
    // The ranges in this text are written out by hand and match the limits in RenderOptions; for
    // example, pattern 0 to 11 is 0 to kNumPatterns - 1.
    return R"(Usage: pulsor-render (--midi FILE | --demo | --pattern N) --out FILE.wav [options]

Plays MIDI through the VorlaPulsor2 instrument, as a host would, and writes a WAV file
(32-bit float, at the render rate).

What to play (one of):
  --midi FILE        a Standard MIDI File (type 0 or 1); its tempo map places the notes,
                     a file without tempo events is played at --tempo
  --demo             the built-in 8-bar demo groove on the instrument's kit
  --pattern N        sequencer mode, loop type: starts pattern N (0 to 11) at time 0 with a
                     note-on of note N; the patterns come from --state

Output:
  --out FILE.wav     the WAV file to write (written beside the target, then renamed)
  --all-buses        write all 32 channels in bus order: main L/R, group 1, group 2,
                     drum 1 to drum 10, disabled1 to disabled3; default: the main pair

Host settings:
  --rate HZ          sample rate, 8000 to 384000 (default 48000)
  --block N          block size in samples, 1 to 65536 (default 512)
  --tempo BPM        the play head's tempo (default: the MIDI file's first tempo, else 120)
  --seconds S        length of the render; default: to the end of the MIDI plus the tail,
                     for --pattern four passes of the pattern
  --tail S           seconds rendered after the last MIDI event (default 2)

State:
  --state FILE       load a saved state (the XML a host stores) before rendering
  --save-state FILE  write the state after the render
  --kit NAME         load a factory kit or one of your kits by name (or a kit file by its
                     path) before rendering
  --list-kits        list the factory kits and your kits, then stop

  --help             show this text

Before the first note the instrument plays one second of silence in real time, which is
not written, so that its background work (timers, prepared buffers) settles as in a DAW.
)";
}
