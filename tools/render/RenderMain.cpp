// pulsor-render: plays a MIDI file, the demo groove or a sequencer pattern through the
// instrument and writes a WAV file.

#include "MidiFileReader.h"
#include "OfflineRender.h"
#include "RenderOptions.h"
#include "kits/KitLibrary.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>

namespace
{
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

/** Ctrl-C stops the render cleanly, so that no partial file is left behind. */
extern "C" void stopOnSignal (int)
{
    OfflineRender::requestStop();
}

int fail (const juce::String& message, int exitCode)
{
    std::cerr << "pulsor-render: error: " << message << std::endl;
    return exitCode;
}

/** The state must be the document the instrument writes; anything else is refused here rather
    than half-loaded. */
juce::String readState (const juce::File& file, juce::MemoryBlock& state)
{
    if (! file.loadFileAsData (state))
        return "cannot read state file " + file.getFullPathName();

    // JUCE's parser returns what it could read of a document cut short inside the root tag;
    // such a file is refused too.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (state.getData()), (int) state.getSize());
    juce::XmlDocument document (text);
    const auto xml = document.getDocumentElement();

    if (xml == nullptr || document.getLastParseError().isNotEmpty() || ! xml->hasTagName ("Pulsor")
        || ! text.trimEnd().endsWithChar ('>'))
        return "state file " + file.getFullPathName() + " is not a saved VorlaPulsor2 state";

    return {};
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseRenderOptions (arguments);

    if (! parsed.ok())
        return fail (parsed.error + " (see --help)", kExitUsage);

    const auto& options = parsed.options;

    if (options.showHelp)
    {
        std::cout << renderUsage();
        return kExitOk;
    }

    if (options.listKits)
    {
        for (const auto& kit : KitLibrary::listKits())
            std::cout << kit.name << (kit.isFactory() ? "" : "  (" + kit.file.getFullPathName() + ")") << "\n";

        return kExitOk;
    }

    if (const auto problem = checkRenderFiles (options); problem.isNotEmpty())
        return fail (problem, kExitFailed);

    OfflineRender::Inputs inputs;

    if (options.source == RenderOptions::Source::midiFile)
        if (const auto problem = readMidiFile (options.midiFile, options.tempo, inputs.midi); problem.isNotEmpty())
            return fail (problem, kExitFailed);

    if (options.stateFile != juce::File())
        if (const auto problem = readState (options.stateFile, inputs.state); problem.isNotEmpty())
            return fail (problem, kExitFailed);

    if (options.kitName.isNotEmpty())
    {
        const auto kit = KitLibrary::findKit (options.kitName);

        if (! kit.has_value())
            return fail ("no kit named " + options.kitName + " (see --list-kits)", kExitFailed);

        auto document = KitLibrary::readKit (*kit);

        if (! document.ok())
            return fail (document.error, kExitFailed);

        inputs.state = std::move (document.bytes);
    }

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    std::signal (SIGINT, stopOnSignal);
    std::signal (SIGTERM, stopOnSignal);

    if (const auto problem = OfflineRender (options, std::move (inputs)).run(); problem.isNotEmpty())
        return fail (problem, kExitFailed);

    return kExitOk;
}
