// The built VST3 driven as a host drives it, through JUCE's VST3 hosting: 48 kHz, 128-sample
// blocks, MIDI per block, a steady play head at 120 bpm. The demo groove and the dense pattern of
// the in-process benchmark (the shared scenarios, so both play the same notes), an idle instance,
// and instance creation + first prepareToPlay; each with all sixteen stereo buses enabled and
// with only the main pair (the other buses disabled through the host's bus layout). Prints a
// table and one JSON line per figure. It reports and never fails on time.
//
//   pulsor_vst3_bench [--repeats N] [--scale X] [--only groove,dense,idle,startup] [--buses all|main]
//
// Run it on one core (taskset -c 0) and read the load it prints.

#include "instrument/BlockStats.h"
#include "instrument/HostThreads.h"
#include "instrument/RunOptions.h"
#include "Scenarios.h"

#include "core/ParameterArray.h"
#include "core/SlotTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <thread>

namespace
{
using Clock = std::chrono::steady_clock;
using Scenarios::kBlockSize;
using Scenarios::kSampleRate;
using Scenarios::kTempo;
using Scenarios::Schedule;

constexpr int kDemoPasses = 4;
constexpr double kDenseSeconds = 30.0;
constexpr double kDenseEchoSend = 0.25;
constexpr double kIdleWarmUpSeconds = 30.0;
constexpr double kIdleSeconds = 120.0;
constexpr double kSettleSeconds = 3.0;
constexpr int kCreations = 7;
constexpr int kMidiBytesReserved = 64 * 1024;

enum class Buses
{
    all,
    mainPair
};

const char* keyOf (Buses buses) { return buses == Buses::all ? "all_buses" : "main_pair"; }
const char* labelOf (Buses buses) { return buses == Buses::all ? "16 buses" : "main pair"; }

struct Options : RunOptions
{
    std::vector<Buses> buses { Buses::all, Buses::mainPair };
    bool startupProbe = false;
};

//==============================================================================
/** The VST3 bundle as the host finds it. */
class Plugin
{
public:
    Plugin()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, PULSOR_BENCH_VST3_BUNDLE);

        if (found.size() == 1)
            description = std::make_unique<juce::PluginDescription> (*found[0]);
    }

    bool isFound() const noexcept { return description != nullptr; }

    /** A new instance with the buses laid out and prepared at 48 kHz / 128, as a host does before
        it plays. Message thread. */
    std::unique_ptr<juce::AudioPluginInstance> create (Buses buses)
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*description, kSampleRate, kBlockSize, error);

        if (instance == nullptr)
        {
            std::fprintf (stderr, "cannot create the VST3 instance: %s\n", error.toRawUTF8());
            return {};
        }

        if (buses == Buses::mainPair)
        {
            auto layout = instance->getBusesLayout();

            for (int bus = 1; bus < layout.outputBuses.size(); ++bus)
                layout.outputBuses.getReference (bus) = juce::AudioChannelSet::disabled();

            if (! instance->setBusesLayout (layout))
                std::fprintf (stderr, "the instance refused the main pair alone\n");
        }

        instance->prepareToPlay (kSampleRate, kBlockSize);
        return instance;
    }

private:
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::PluginDescription> description;
};

/** One hosted instance with its host-side buffers. Created and destroyed on the message thread,
    rendered on the benchmark's own thread, which plays the audio thread. */
class Player
{
public:
    explicit Player (std::unique_ptr<juce::AudioPluginInstance> created)
        : instance (std::move (created)),
          buffer (instance->getTotalNumOutputChannels(), kBlockSize)
    {
        instance->setPlayHead (&playHead);
        midi.ensureSize (kMidiBytesReserved);
    }

    ~Player() { instance->setPlayHead (nullptr); }

    int numOutputChannels() const { return buffer.getNumChannels(); }

    /** Sets our parameter index as host automation does; the next block hands it over. */
    void setParameter (int index, float value)
    {
        if (auto* parameter = instance->getParameters()[index])
            parameter->setValueNotifyingHost (value);
    }

    /** Renders silence paced in real time, so that the background work the instance started
        (textures, kick buffers) finishes before blocks are timed. Audio thread. */
    void settle (double seconds)
    {
        const auto start = Clock::now();
        const auto blocks = (int) (seconds * kSampleRate / kBlockSize);

        for (int i = 0; i < blocks; ++i)
        {
            processOne();
            std::this_thread::sleep_until (start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> ((i + 1) * kBlockSize / kSampleRate)));
        }
    }

    /** Renders numSamples of silence as fast as possible, untimed. Audio thread. */
    void warmUp (juce::int64 numSamples)
    {
        for (juce::int64 position = 0; position < numSamples; position += kBlockSize)
            processOne();
    }

    /** Renders numSamples from the schedule as fast as possible and returns the microseconds
        each block took. Audio thread. Kept out of line so that a profiler can collect the timed
        blocks alone (valgrind --tool=callgrind --collect-atstart=no
        --toggle-collect='*Player::render*'). */
    [[gnu::noinline]] std::vector<double> render (const Schedule& schedule, juce::int64 numSamples)
    {
        std::vector<double> micros;
        micros.reserve ((size_t) (numSamples / kBlockSize + 1));
        size_t next = 0;
        const auto cpuStart = threadCpuSeconds();

        for (juce::int64 position = 0; position < numSamples; position += kBlockSize)
        {
            Scenarios::fillBlock (schedule, next, position, kBlockSize, midi);

            const auto start = Clock::now();
            processOne();
            micros.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());
        }

        cpuSeconds = threadCpuSeconds() - cpuStart;
        return micros;
    }

    double lastRenderCpuSeconds() const noexcept { return cpuSeconds; }

private:
    void processOne()
    {
        playHead.position = playedSamples;
        instance->processBlock (buffer, midi);
        midi.clear();
        playedSamples += kBlockSize;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
    SteadyPlayHead playHead;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    juce::int64 playedSamples = 0;
    double cpuSeconds = 0.0;
};

//==============================================================================
/** The bundle, scanned on the message thread as a host scans it. */
std::unique_ptr<Plugin> findPlugin()
{
    std::unique_ptr<Plugin> plugin;
    onMessageThread ([&] { plugin = std::make_unique<Plugin>(); });
    return plugin;
}

std::unique_ptr<Player> createPlayer (Plugin& plugin, Buses buses)
{
    std::unique_ptr<Player> player;

    onMessageThread ([&]
    {
        if (auto instance = plugin.create (buses))
            player = std::make_unique<Player> (std::move (instance));
    });

    return player;
}

void destroyPlayer (std::unique_ptr<Player>& player)
{
    onMessageThread ([&] { player.reset(); });
}

/** A fresh instance of the default kit, settled, plays the schedule repeats times. */
void benchSchedule (Plugin& plugin, const Options& options, Report& report, Buses buses,
                    const std::string& key, const std::string& label,
                    const std::function<Schedule (const SlotTable&, juce::int64&)>& makeSchedule,
                    const std::function<void (Player&)>& setUp = {}, double warmUpSeconds = 0.0)
{
    auto player = createPlayer (plugin, buses);

    if (player == nullptr)
    {
        report.addRow (label + ", " + labelOf (buses), { "-", "-", "-", "-", "-", "no instance" });
        return;
    }

    if (setUp)
        setUp (*player);

    player->settle (kSettleSeconds);

    if (warmUpSeconds > 0.0)
        player->warmUp ((juce::int64) (warmUpSeconds * options.scale * kSampleRate));

    // A new instance plays the default kit: the same table gives the notes its slots answer.
    const SlotTable table;
    juce::int64 length = 0;
    const auto schedule = makeSchedule (table, length);
    std::vector<BlockStats> runs;

    for (int r = 0; r < options.repeats; ++r)
    {
        const auto micros = player->render (schedule, length);
        runs.push_back (summarise (micros, (double) length / kSampleRate, player->lastRenderCpuSeconds()));
    }

    reportBlocks (report, key + "." + keyOf (buses), label + ", " + labelOf (buses), bestOf (runs), std::to_string (player->numOutputChannels()) + " ch");
    destroyPlayer (player);
}

void benchGroove (Plugin& plugin, const Options& options, Report& report, Buses buses)
{
    const auto passes = std::max (1, (int) std::lround (kDemoPasses * options.scale));
    benchSchedule (plugin, options, report, buses, "vst3.demo_groove", "(a) demo groove", [&] (const SlotTable& table, juce::int64& length)
                   { return Scenarios::demoGroove (table, passes, length); });
}

void benchDense (Plugin& plugin, const Options& options, Report& report, Buses buses)
{
    benchSchedule (
        plugin, options, report, buses, "vst3.dense_pattern", "(b) dense pattern, sends on", [&] (const SlotTable& table, juce::int64& length)
        { return Scenarios::densePattern (table, kDenseSeconds * options.scale, length); },
        [] (Player& player)
        {
            player.setParameter (ParamLayout::kGroup1Echo, (float) kDenseEchoSend);
            player.setParameter (ParamLayout::kGroup2Echo, (float) kDenseEchoSend);
        });
}

void benchIdle (Plugin& plugin, const Options& options, Report& report, Buses buses)
{
    benchSchedule (
        plugin, options, report, buses, "vst3.idle", "(d) idle instance, no notes", [&] (const SlotTable&, juce::int64& length)
        {
            length = (juce::int64) (kIdleSeconds * options.scale * kSampleRate);
            return Schedule {};
        },
        {}, kIdleWarmUpSeconds);
}

//==============================================================================
/** Child process: creates kCreations instances one after another, the first of the process
    included, and prints the milliseconds each creation + first prepareToPlay took. */
int startupProbe (Buses buses)
{
    auto plugin = findPlugin();

    if (! plugin->isFound())
        return 1;

    std::printf ("times");

    for (int i = 0; i < kCreations; ++i)
    {
        std::unique_ptr<Player> player;
        double millis = 0.0;

        onMessageThread ([&]
        {
            const auto start = Clock::now();
            auto instance = plugin->create (buses);
            millis = std::chrono::duration<double, std::milli> (Clock::now() - start).count();

            if (instance != nullptr)
                player = std::make_unique<Player> (std::move (instance));
        });

        if (player == nullptr)
            return 1;

        std::printf (" %.3f", millis);
        destroyPlayer (player);
    }

    std::printf ("\n");
    std::fflush (stdout);
    onMessageThread ([&] { plugin.reset(); });
    return 0;
}

/** Runs a start-up probe in a fresh process, so that the first creation loads the module as a
    host's first instance does: the milliseconds of each creation, or none. */
std::vector<double> probeStartup (Buses buses)
{
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

    if (! child.start (juce::StringArray { self, "--startup-probe", "--buses", buses == Buses::all ? "all" : "main" }))
        return {};

    std::vector<double> times;

    for (auto& line : juce::StringArray::fromLines (child.readAllProcessOutput()))
        if (line.startsWith ("times "))
            for (auto& token : juce::StringArray::fromTokens (line.fromFirstOccurrenceOf ("times ", false, false), false))
                times.push_back (token.getDoubleValue());

    return times;
}

void benchStartup (Report& report, Buses buses)
{
    const auto times = probeStartup (buses);
    const std::string label = std::string ("instance creation + first prepareToPlay, ") + labelOf (buses);

    if (times.size() < 2)
    {
        report.addRow (label, { "-", "-", "", "", "", "probe failed" });
        return;
    }

    const auto first = times.front();
    const auto middle = median ({ times.begin() + 1, times.end() });
    report.addRow (label, { Report::format (middle, 1) + " ms", "first " + Report::format (first, 1) + " ms", "", "", "",
                            "median of " + std::to_string (times.size() - 1) + " after the first" });

    const std::string key = std::string ("vst3.startup.") + keyOf (buses);
    report.addFigure (key + ".first", first, "ms");
    report.addFigure (key + ".median", middle, "ms");
}

//==============================================================================
Options parse (int argc, char** argv)
{
    Options options;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&] { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };

        if (options.take (arg, value))
            continue;

        if (arg == "--buses")
        {
            const auto which = value();

            if (which == "all")
                options.buses = { Buses::all };
            else if (which == "main")
                options.buses = { Buses::mainPair };
        }
        else if (arg == "--startup-probe")
            options.startupProbe = true;
    }

    return options;
}

int run (const Options& options)
{
    if (options.startupProbe)
        return startupProbe (options.buses.front());

    std::printf ("Pulsor2 through VST3 (JUCE's hosting): 48 kHz, %d-sample blocks, best of %d runs\n", kBlockSize, options.repeats);
    std::printf ("load average at start: %s, cores: %u\n\n", loadAverages().c_str(), std::thread::hardware_concurrency());
    std::fflush (stdout);

    auto plugin = findPlugin();

    if (! plugin->isFound())
    {
        std::fprintf (stderr, "no VST3 plug-in found at %s\n", PULSOR_BENCH_VST3_BUNDLE);
        return 1;
    }

    Report report;
    report.addNote ("per block: real-time factor, mean, p99 and max in microseconds of wall time; x rt (cpu): the");
    report.addNote ("real-time factor over the render thread's CPU time; main pair: the other buses disabled");

    for (auto buses : options.buses)
    {
        if (options.wants ("groove"))
            benchGroove (*plugin, options, report, buses);

        if (options.wants ("dense"))
            benchDense (*plugin, options, report, buses);

        if (options.wants ("idle"))
            benchIdle (*plugin, options, report, buses);

        if (options.wants ("startup"))
            benchStartup (report, buses);
    }

    onMessageThread ([&] { plugin.reset(); });
    std::printf ("\n");
    report.printTable ({ "figure", "x realtime", "mean us", "p99 us", "max us", "x rt (cpu)", "" });
    std::printf ("\nload average at end: %s\n", loadAverages().c_str());
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const auto options = parse (argc, argv);
    return runBesideMessageLoop ([&] { return run (options); });
}
