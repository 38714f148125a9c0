#pragma once

#include "Report.h"

#include <string>
#include <vector>

/** Block figures of one render. */
struct BlockStats
{
    int blocks = 0;
    double meanMicros = 0.0, p99Micros = 0.0, maxMicros = 0.0;
    double realtimeFactor = 0.0;    // audio seconds per second of processing
    double cpuRealtimeFactor = 0.0; // the same per second of the thread's CPU time (0: unknown)
};

/** The figures of the kept blocks (of the scenarios' block size); renderedSeconds and cpuSeconds
    (of everything rendered) give the CPU-time factor. */
BlockStats summarise (const std::vector<double>& blockMicros, double renderedSeconds = 0.0, double cpuSeconds = 0.0);

/** Best of several runs: the lowest mean, p99 and max, the highest real-time factor. */
BlockStats bestOf (const std::vector<BlockStats>& runs);

/** A table row and the figures of a render under key; detail goes before the block count. */
void reportBlocks (Report& report, const std::string& key, const std::string& label, const BlockStats& stats, const std::string& detail = {});

/** CPU seconds the calling thread has used, or 0 where the system does not say. */
double threadCpuSeconds();

double median (std::vector<double> values);
