#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** What pulsor-render is asked to do, as read from its command line. */
struct RenderOptions
{
    enum class Source
    {
        none,
        midiFile,
        demo,
        pattern
    };

    static constexpr double kDefaultSampleRate = 48000.0;
    static constexpr int kDefaultBlockSize = 512;
    static constexpr double kDefaultTempo = 120.0;
    static constexpr double kDefaultTailSeconds = 2.0;

    static constexpr double kMinSampleRate = 8000.0;
    static constexpr double kMaxSampleRate = 384000.0;
    static constexpr int kMaxBlockSize = 65536;
    static constexpr double kMinTempo = 1.0;
    static constexpr double kMaxTempo = 1000.0;
    static constexpr double kMaxSeconds = 3600.0;
    static constexpr double kMaxTailSeconds = 60.0;
    static constexpr int kNumPatterns = 12;

    Source source = Source::none;
    juce::File midiFile;
    int pattern = -1;

    juce::File outputFile;
    bool allBuses = false;

    double sampleRate = kDefaultSampleRate;
    int blockSize = kDefaultBlockSize;
    double tempo = kDefaultTempo;
    bool tempoGiven = false;
    std::optional<double> seconds;
    double tailSeconds = kDefaultTailSeconds;

    juce::File stateFile;
    juce::File saveStateFile;
    juce::String kitName; // a factory or user kit, or the path of a kit file

    bool showHelp = false;
    bool listKits = false;
};

/** The options, or the one-line reason they cannot be used. */
struct RenderOptionsResult
{
    RenderOptions options;
    juce::String error;

    bool ok() const noexcept { return error.isEmpty(); }
};

/** Reads the arguments (without the program name). Relative paths are taken from the current
    directory. Checks the options among themselves, not the files they name. */
RenderOptionsResult parseRenderOptions (const juce::StringArray& arguments);

/** Checks the named files before anything is rendered: the inputs exist and are files, the
    outputs' folders exist. Returns the one-line problem, or an empty string. */
juce::String checkRenderFiles (const RenderOptions& options);

/** The text --help prints. */
juce::String renderUsage();
