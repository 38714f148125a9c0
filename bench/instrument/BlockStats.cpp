/*
 * Turns raw per-block microsecond timings into summary figures and writes them to a Report.
 * summarise sorts a run's block times to get mean, 99th percentile, maximum and two real-time
 * factors. bestOf merges several runs field by field, so its result can mix figures from different
 * runs. reportBlocks prints one table row and a set of named figures. threadCpuSeconds supplies
 * the CPU time used by the CPU-time factor.
 */
#include "BlockStats.h"

#include "Scenarios.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#if defined(__linux__) || defined(__APPLE__)
    #include <time.h>
#endif

BlockStats summarise (const std::vector<double>& blockMicros, double renderedSeconds, double cpuSeconds)
{
    BlockStats stats;

    // With no blocks every figure stays 0 and blocks is 0, which reportBlocks shows as "no sound".
    if (blockMicros.empty())
        return stats;

    auto sorted = blockMicros;
    std::sort (sorted.begin(), sorted.end());

    const auto total = std::accumulate (sorted.begin(), sorted.end(), 0.0);
    // The index is ceil(0.99 n) − 1: 375 blocks give ceil(371.25) − 1 = 371, and one block gives
    // 0; min keeps the index inside the vector.
    const auto p99Index = std::min (sorted.size() - 1, (size_t) std::ceil (0.99 * (double) sorted.size()) - 1);

    stats.blocks = (int) sorted.size();
    stats.meanMicros = total / (double) sorted.size();
    stats.p99Micros = sorted[p99Index];
    stats.maxMicros = sorted.back();
    // Audio seconds of the kept blocks over their wall-clock seconds: 100 blocks of 128 samples
    // are 0.2667 s, and if they took 26,667 µs in total the factor is 10.
    stats.realtimeFactor = (double) sorted.size() * Scenarios::kBlockSize / Scenarios::kSampleRate / (total * 1.0e-6);
    // Uses renderedSeconds (everything rendered) rather than the kept blocks, and stays 0 when no
    // CPU time is known.
    stats.cpuRealtimeFactor = cpuSeconds > 0.0 ? renderedSeconds / cpuSeconds : 0.0;
    return stats;
}

BlockStats bestOf (const std::vector<BlockStats>& runs)
{
    BlockStats best;

    if (runs.empty())
        return best;

    // Starting from the first run means blocks comes from that run; each other field then takes
    // its best value on its own.
    best = runs.front();

    for (auto& run : runs)
    {
        best.meanMicros = std::min (best.meanMicros, run.meanMicros);
        best.p99Micros = std::min (best.p99Micros, run.p99Micros);
        best.maxMicros = std::min (best.maxMicros, run.maxMicros);
        best.realtimeFactor = std::max (best.realtimeFactor, run.realtimeFactor);
        best.cpuRealtimeFactor = std::max (best.cpuRealtimeFactor, run.cpuRealtimeFactor);
    }

    return best;
}

void reportBlocks (Report& report, const std::string& key, const std::string& label, const BlockStats& stats, const std::string& detail)
{
    // detail and its comma go before the block count or the "no sound" note, and are left out when
    // detail is empty.
    const auto prefix = detail.empty() ? std::string() : detail + ", ";

    if (stats.blocks == 0)
    {
        report.addRow (label, { "-", "-", "-", "-", "-", prefix + "no sound" });
        return;
    }

    report.addRow (label,
                   { Report::format (stats.realtimeFactor, 1), Report::format (stats.meanMicros, 2),
                     Report::format (stats.p99Micros, 2), Report::format (stats.maxMicros, 2),
                     stats.cpuRealtimeFactor > 0.0 ? Report::format (stats.cpuRealtimeFactor, 1) : "-",
                     prefix + std::to_string (stats.blocks) + " blocks" });

    report.addFigure (key + ".realtime_factor", stats.realtimeFactor, "x");

    // The CPU-time figure is written only when that time is known, matching the "-" in the table
    // row.
    if (stats.cpuRealtimeFactor > 0.0)
        report.addFigure (key + ".realtime_factor_cpu_time", stats.cpuRealtimeFactor, "x");

    report.addFigure (key + ".block_mean", stats.meanMicros, "us");
    report.addFigure (key + ".block_p99", stats.p99Micros, "us");
    report.addFigure (key + ".block_max", stats.maxMicros, "us");
}

double threadCpuSeconds()
{
#if defined(__linux__) || defined(__APPLE__)
    timespec now {};

    // Reads the calling thread's CPU clock; if the call fails, or on other systems, this returns
    // 0, the differences taken by callers are 0, and summarise treats that as unknown.
    if (clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
#endif

    return 0.0;
}

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    // For an even count this takes the upper middle value without averaging: {1, 2, 3, 4} gives 3.
    return values[values.size() / 2];
}
