#pragma once

#include "SplineShape.h"

/**
    Turns the renderer copy of a shape into a curve of n samples in [0, 1], 1 being the top of
    the shape. Segments are drawn one after another, each over truncate(Δx · n) samples; the
    curve holds its last level after the last segment.

    Every write is bounds-checked against [0, n): shapes restored from a state may have x values
    that fall back or control points outside their segment. Allocates nothing; any thread.
*/
namespace SplineRenderer
{
/** Renders records into destination[0, n), which the caller has cleared. Returns the number of
    samples the segments produced (the rest holds the last level). */
int render (const SplineRecordTable& records, int n, float* destination) noexcept;
} // namespace SplineRenderer
