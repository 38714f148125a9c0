// The whole-instrument benchmarks: the processor driven as a host drives it (48 kHz, 128-sample
// blocks, all buses), with the figures of the demo groove, a dense pattern, each drum type alone
// and an idle instance; instance creation, resident memory and state save and restore. Prints a
// table and one JSON line per figure. It reports and never fails on time.
//
//   pulsor_instrument_bench [--repeats N] [--scale X] [--only demo,dense,voices,idle,startup,memory,state]
//
// Run it on one core (taskset -c 0) and read the load it prints.

#include "BenchHost.h"
#include "Report.h"
#include "ResidentMemory.h"
#include "RunOptions.h"
#include "Scenarios.h"

#include "core/DrumType.h"
#include "voices/empty/EmptySlot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <set>
#include <thread>

namespace
{
using namespace BenchHost;

// Every rendered length below is multiplied by options.scale.
constexpr int kDemoPasses = 4;
constexpr double kDenseSeconds = 30.0;
constexpr double kDenseEchoSend = 0.25;
constexpr double kVoiceIntervalSeconds = 1.0;
constexpr double kVoiceSeconds = 20.0;
constexpr double kIdleWarmUpSeconds = 30.0;
constexpr double kIdleSeconds = 120.0;
// Run counts for the startup and state sections, which use neither --repeats nor --scale.
constexpr int kCreations = 7;
constexpr int kSettleRuns = 3;
constexpr int kStateSaves = 7;
constexpr int kStateRestores = 5;
constexpr double kTextureWaitSeconds = 20.0;
constexpr int kManyInstances = 10;
constexpr double kMemorySettleSeconds = 4.0;
constexpr double kBytesPerMB = 1024.0 * 1024.0;

// The types benchVoices measures one at a time, each in a kit built by kitOfOne.
constexpr int kVoiceTypes[] = { DrumType::kKick, DrumType::kHiHat, DrumType::kTom, DrumType::kSnare,
                                DrumType::kCymbal, DrumType::kSample, DrumType::kMorpha };

// Adds the --memory-probe mode. A non-empty memoryProbeKit makes run act as the child process that
// measures memory.
struct Options : RunOptions
{
    std::string memoryProbeKit;
    int memoryProbeCount = 0;
};

// These helpers build, change and destroy an instance on the message thread, and block the
// benchmark thread until that work is done.
std::unique_ptr<Instance> createInstance (const Kit& kit)
{
    std::unique_ptr<Instance> instance;
    onMessageThread ([&] { instance = std::make_unique<Instance> (kit); });
    return instance;
}

void destroyInstance (std::unique_ptr<Instance>& instance)
{
    onMessageThread ([&] { instance.reset(); });
}

void setParameter (Instance& instance, int index, double value)
{
    onMessageThread ([&] { instance.processor().setParameterValue (index, value); });
}

/** Renders the whole schedule, every block counted. */
BlockStats renderAndSummarise (Instance& instance, const Schedule& schedule, juce::int64 length)
{
    // render returns per-block wall times in microseconds. summarise sets them against the audio
    // length in seconds and the render thread's CPU time; for example, 96000 samples are 2 s at 48
    // kHz.
    const auto micros = instance.render (schedule, length);
    return summarise (micros, (double) length / kSampleRate, instance.lastRenderCpuSeconds());
}

//==============================================================================
void benchDemo (const Options& options, Report& report)
{
    auto instance = createInstance (defaultKit());
    instance->settle();

    juce::int64 length = 0;
    // Passes are round(4 × scale), but at least 1. Scale 0.1 gives lround(0.4) = 0, which becomes
    // 1 pass; scale 2 gives 8.
    const auto schedule = Scenarios::demoGroove (instance->processor().getModel().slotTable, std::max (1, (int) std::lround (kDemoPasses * options.scale)), length);
    std::vector<BlockStats> runs;

    // The same schedule is rendered repeats times on one instance, and bestOf reduces the runs to
    // the row's figures.
    for (int r = 0; r < options.repeats; ++r)
        runs.push_back (renderAndSummarise (*instance, schedule, length));

    reportBlocks (report, "demo_groove", "(a) demo groove, default kit", bestOf (runs));
    destroyInstance (instance);
}

void benchDense (const Options& options, Report& report)
{
    auto instance = createInstance (defaultKit());
    // Both group echo sends are set to 0.25 before settling, so the dense figure includes the
    // echo's work.
    setParameter (*instance, ParamLayout::kGroup1Echo, kDenseEchoSend);
    setParameter (*instance, ParamLayout::kGroup2Echo, kDenseEchoSend);
    instance->settle();

    juce::int64 length = 0;
    // 30 s × scale of audio; densePattern writes the sample count into length.
    const auto schedule = Scenarios::densePattern (instance->processor().getModel().slotTable, kDenseSeconds * options.scale, length);
    std::vector<BlockStats> runs;

    for (int r = 0; r < options.repeats; ++r)
        runs.push_back (renderAndSummarise (*instance, schedule, length));

    reportBlocks (report, "dense_pattern", "(b) dense pattern, 6 hits/16th, sends on", bestOf (runs));
    destroyInstance (instance);
}

void benchVoices (const Options& options, Report& report)
{
    for (auto type : kVoiceTypes)
    {
        auto instance = createInstance (kitOfOne (type));
        const std::string name = DrumType::name (type);

        // A type whose voices are not built yet gets an empty slot: nothing to measure.
        if (instance->processor().getEngine().getSlot (0).getType() != type
            || dynamic_cast<DummyDrum*> (instance->processor().getEngine().getSlot (0).getContents()->voices.front().get()) != nullptr)
        {
            // Six cells fill the six figure columns of the table, and the last, unlabelled column
            // carries the reason.
            report.addRow ("(c) one " + name + " voice", { "-", "-", "-", "-", "-", "type not built" });
            destroyInstance (instance);
            continue;
        }

        instance->settle();

        juce::int64 length = 0;
        // One note on slot 0 per second, over 20 s × scale.
        const auto schedule = Scenarios::singleNotes (instance->processor().getModel().slotTable, kVoiceIntervalSeconds, kVoiceSeconds * options.scale, length);
        std::vector<BlockStats> runs;

        // Only the blocks in which the voice sounds: a note started, or a voice was active.
        bool soundedBefore = false;
        // keep is decided before soundedBefore is read anew, so a block counts when a note starts
        // in it or the slot sounded at the previous call. For example, a note in block 0 with the
        // slot sounding through calls 0 to 3 counts blocks 0 to 4, not block 5.
        auto sounding = [&] (bool noteStarted)
        {
            const auto keep = noteStarted || soundedBefore;
            soundedBefore = instance->slotSounds (0);
            return keep;
        };

        for (int r = 0; r < options.repeats; ++r)
            runs.push_back (summarise (instance->render (schedule, length, sounding)));

        reportBlocks (report, "voice." + name, "(c) one " + name + " voice", bestOf (runs));
        destroyInstance (instance);
    }
}

void benchIdle (const Options& options, Report& report)
{
    auto instance = createInstance (defaultKit());
    instance->settle();

    // An instance that has been idle a while: the strips and sends have settled.
    instance->render ({}, (juce::int64) (kIdleWarmUpSeconds * options.scale * kSampleRate));

    std::vector<BlockStats> runs;

    for (int r = 0; r < options.repeats; ++r)
        runs.push_back (renderAndSummarise (*instance, {}, (juce::int64) (kIdleSeconds * options.scale * kSampleRate)));

    reportBlocks (report, "idle", "(d) idle instance, no notes", bestOf (runs));
    destroyInstance (instance);
}

//==============================================================================
void benchStartup (const Options&, Report& report)
{
    std::vector<double> creation;

    // Only the construction inside secondsOf is timed, on the message thread; destruction stays
    // outside it. Times are stored in milliseconds.
    for (int i = 0; i < kCreations; ++i)
    {
        std::unique_ptr<Instance> instance;
        double seconds = 0.0;
        onMessageThread ([&] { seconds = secondsOf ([&] { instance = std::make_unique<Instance> (defaultKit()); }); });
        creation.push_back (1000.0 * seconds);
        destroyInstance (instance);
    }

    // How long the background work of a new kit takes to settle (textures built, kick buffers
    // replayable), from the start of the creation.
    std::vector<double> untilSettled;

    for (int i = 0; i < kSettleRuns; ++i)
    {
        std::unique_ptr<Instance> instance;
        // The clock starts before creation, so this figure includes the construction itself.
        const auto start = std::chrono::steady_clock::now();
        onMessageThread ([&] { instance = std::make_unique<Instance> (defaultKit()); });

        // Polled every millisecond from the benchmark thread while the message loop keeps running,
        // so the figure can be up to about a millisecond late.
        while (! instance->texturesBuilt())
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        untilSettled.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
        destroyInstance (instance);
    }

    // Best is the minimum of the kCreations times, and middle is their median.
    const auto best = *std::min_element (creation.begin(), creation.end());
    const auto middle = median (creation);
    // Placed in the block-stats columns: the median under the first figure column, the best under
    // the second, and the run count in the last.
    report.addRow ("instance creation + first prepareToPlay",
                   { Report::format (middle, 1) + " ms", "best " + Report::format (best, 1) + " ms", "", "", "",
                     std::to_string (kCreations) + " runs" });
    report.addFigure ("startup.create_prepare_median", middle, "ms");
    report.addFigure ("startup.create_prepare_best", best, "ms");

    report.addRow ("  ... until the grain textures are built",
                   { Report::format (median (untilSettled), 1) + " ms", "best " + Report::format (*std::min_element (untilSettled.begin(), untilSettled.end()), 1) + " ms", "", "", "",
                     "built in the background" });
    report.addFigure ("startup.textures_built_median", median (untilSettled), "ms");
}

//==============================================================================
Kit kitNamed (const std::string& name)
{
    // Any other name, "default" included, gives the default kit.
    if (name == "morpha")
        return kitOfAll (DrumType::kMorpha);

    if (name == "sample")
        return kitOfAll (DrumType::kSample);

    return defaultKit();
}

/** Child process: creates count instances of the kit, lets them settle, plays the demo groove on
    each (so the buffers it uses are touched) and prints the resident memory before and after. */
int memoryProbe (const Options& options)
{
    // Read before any instance exists, so after minus before is what the instances add to memory
    // the process already held.
    const auto before = residentBytes();
    std::vector<std::unique_ptr<Instance>> instances;

    for (int i = 0; i < options.memoryProbeCount; ++i)
        instances.push_back (createInstance (kitNamed (options.memoryProbeKit)));

    // Settled together, in real time, so that ten instances take no longer than one.
    const auto start = std::chrono::steady_clock::now();

    while (std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count() < kMemorySettleSeconds)
    {
        for (auto& instance : instances)
            instance->render ({}, kBlockSize);

        // Sleeps one block's duration between turns: 1e6 × 128 / 48000 truncates to 2666 µs.
        std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * kBlockSize / kSampleRate)));
    }

    for (auto& instance : instances)
    {
        juce::int64 length = 0;
        const auto schedule = Scenarios::demoGroove (instance->processor().getModel().slotTable, 1, length);
        instance->render (schedule, length);
    }

    const auto after = residentBytes();
    // The parent reads this line: "rss", then the bytes before and after.
    std::printf ("rss %zu %zu\n", before, after);
    std::fflush (stdout);

    for (auto& instance : instances)
        destroyInstance (instance);

    return 0;
}

/** Runs a memory probe in a fresh process: {before, after} in bytes, or {0, 0}. */
std::pair<double, double> probeMemory (const std::string& kit, int count)
{
    // A fresh process per probe keeps earlier probes and benchmarks out of its resident memory.
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    // Runs this same executable with --memory-probe, kit and count, which parse turns into
    // memoryProbeKit and memoryProbeCount.
    if (! child.start (juce::StringArray { self, "--memory-probe", kit, juce::String (count) }))
        return { 0.0, 0.0 };

    // Reads until the child's output ends, so this blocks while the probe runs.
    const auto output = child.readAllProcessOutput();

    for (auto& line : juce::StringArray::fromLines (output))
    {
        if (line.startsWith ("rss "))
        {
            // Splits on whitespace: parts[0] is "rss", parts[1] the bytes before and parts[2] the
            // bytes after.
            const auto parts = juce::StringArray::fromTokens (line, false);
            return { parts[1].getDoubleValue(), parts[2].getDoubleValue() };
        }
    }

    // With no rss line, for example if the child failed, this returns {0, 0}, which benchMemory
    // reports as a failed probe.
    return { 0.0, 0.0 };
}

void benchMemory (const Options&, Report& report)
{
    struct Probe
    {
        const char* kit;
        int count;
        const char* key;
        const char* label;
    };

    const Probe probes[] = {
        { "default", 1, "memory.default_1", "resident memory, 1 default instance" },
        { "default", kManyInstances, "memory.default_10", "resident memory, 10 default instances" },
        { "morpha", kManyInstances, "memory.morpha_kit_10", "resident memory, 10 instances of 10 Morpha slots" },
        { "sample", kManyInstances, "memory.sample_kit_10", "resident memory, 10 instances of 10 sample slots" },
    };

    for (auto& probe : probes)
    {
        const auto [before, after] = probeMemory (probe.kit, probe.count);

        // Only after is checked; after ≤ 0 marks a failed probe.
        if (after <= 0.0)
        {
            report.addRow (probe.label, { "-", "-", "", "", "", "probe failed" });
            continue;
        }

        // For example, 200 MB before and 260 MB after over 10 instances gives 6.0 MB per instance;
        // total is the whole process afterwards.
        const auto perInstance = (after - before) / probe.count / kBytesPerMB;
        const auto total = after / kBytesPerMB;
        report.addRow (probe.label,
                       { Report::format (perInstance, 1) + " MB", "process " + Report::format (total, 1) + " MB", "", "", "",
                         "per instance" });
        report.addFigure (std::string (probe.key) + ".per_instance", perInstance, "MB");
        report.addFigure (std::string (probe.key) + ".process", total, "MB");
    }
}

//==============================================================================
void benchState (const Options&, Report& report)
{
    auto instance = createInstance (defaultKit());
    instance->settle();

    // One block is reused. Each save overwrites it, and every restore loads the last save.
    juce::MemoryBlock state;
    std::vector<double> saves, restores;

    // Saves and restores are each timed inside onMessageThread, on the message thread.
    for (int i = 0; i < kStateSaves; ++i)
        onMessageThread ([&] { saves.push_back (1000.0 * secondsOf ([&] { instance->processor().getStateInformation (state); })); });

    for (int i = 0; i < kStateRestores; ++i)
        onMessageThread ([&]
                         { restores.push_back (1000.0 * secondsOf ([&] { instance->processor().setStateInformation (state.getData(), (int) state.getSize()); })); });

    report.addRow ("state save (getStateInformation)",
                   { Report::format (median (saves), 2) + " ms", "best " + Report::format (*std::min_element (saves.begin(), saves.end()), 2) + " ms", "", "", "",
                     std::to_string (state.getSize() / 1024) + " KB" });
    report.addRow ("state restore (setStateInformation)",
                   { Report::format (median (restores), 2) + " ms", "best " + Report::format (*std::min_element (restores.begin(), restores.end()), 2) + " ms", "", "", "", "" });
    report.addFigure ("state.save_median", median (saves), "ms");
    report.addFigure ("state.restore_median", median (restores), "ms");
    destroyInstance (instance);
}

//==============================================================================
Options parse (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // value() advances i past the option's value and returns an empty string when none
        // follows.
        auto value = [&] { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };

        // Common options come first; any argument neither they nor --memory-probe take is ignored.
        if (options.take (arg, value))
            continue;

        if (arg == "--memory-probe")
        {
            // Kit name, then count. The count is at least 1, so a missing or non-numeric count
            // (atoi gives 0) probes one instance.
            options.memoryProbeKit = value();
            options.memoryProbeCount = std::max (1, std::atoi (value().c_str()));
        }
    }

    return options;
}

int run (const Options& options)
{
    // In a child process only the probe runs, with no header and no table.
    if (! options.memoryProbeKit.empty())
        return memoryProbe (options);

    std::printf ("Pulsor2 instrument benchmarks: 48 kHz, %d-sample blocks, all 16 buses, best of %d runs\n",
                 kBlockSize, options.repeats);
    std::printf ("load average at start: %s, cores: %u\n\n", loadAverages().c_str(), std::thread::hardware_concurrency());
    std::fflush (stdout);

    Report report;
    report.addNote ("per block: real-time factor, mean, p99 and max in microseconds of wall time; x rt (cpu): the");
    report.addNote ("real-time factor over the render thread's CPU time, which leaves out other processes' turns");

    // Sections run in this fixed order, whatever order --only lists them in.
    if (options.wants ("demo"))
        benchDemo (options, report);

    if (options.wants ("dense"))
        benchDense (options, report);

    if (options.wants ("voices"))
        benchVoices (options, report);

    if (options.wants ("idle"))
        benchIdle (options, report);

    if (options.wants ("startup"))
        benchStartup (options, report);

    if (options.wants ("memory"))
        benchMemory (options, report);

    if (options.wants ("state"))
        benchState (options, report);

    std::printf ("\n");
    // Seven headings: the label column and the six cell columns the rows fill.
    report.printTable ({ "figure", "x realtime", "mean us", "p99 us", "max us", "x rt (cpu)", "" });
    std::printf ("\nload average at end: %s\n", loadAverages().c_str());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // JUCE is initialised before any instance is built and lives until main returns, after the
    // message loop has stopped.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto options = parse (argc, argv);
    // The benchmarks run on a second thread while this main thread runs the message loop; the exit
    // code is run's.
    return runBesideMessageLoop ([&] { return run (options); });
}
