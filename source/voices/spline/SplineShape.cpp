/*
 * Checks, repairs and converts the stored double-array form of a spline shape. makeValid clamps a
 * restored shape into [0, 1] and replaces it with writeDefault's three points only when records 0
 * and 1 no longer start a curve. toRecords turns the array into the single-precision table the
 * renderer reads, and the two sameForRendering functions compare such tables to decide whether a
 * new render is needed.
 */
#include "SplineShape.h"

#include <algorithm>
#include <cmath>

namespace SplineFormat
{
namespace
{
struct DefaultPoint
{
    int type;
    double x, y, cp1x, cp1y, cp2x, cp2y;
};

constexpr DefaultPoint kDefaultPoints[] = {
    { PointType::kStart, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 },
    { PointType::kLinear, 0.5, 0.05, 0.0, 0.0, 0.0, 0.0 },
    { PointType::kCubic, 1.0, 0.0, 0.7, 0.1, 0.8, 0.95 },
};

// Only these five codes survive toRecords; a stored 0.05, for instance, decodes to 5 and becomes
// kNone.
bool isKnownType (int type) noexcept
{
    return type == PointType::kStart || type == PointType::kLinear || type == PointType::kQuadratic
           || type == PointType::kCubic || type == PointType::kNone;
}

// first is the array index of a block's first value; integer fields go through decodeInt, so a
// stored 0.03 reads as int(3.0f + 0.5f) = 3.
SplineModulation toModulation (const SplineShape& shape, int first) noexcept
{
    SplineModulation m;
    m.mode = decodeInt (shape[(size_t) (first + kModMode)]);
    m.amount = static_cast<float> (shape[(size_t) (first + kModAmount)]);
    m.source = decodeInt (shape[(size_t) (first + kModSource)]);
    m.speed = static_cast<float> (shape[(size_t) (first + kModSpeed)]);
    m.shape = decodeInt (shape[(size_t) (first + kModShape)]);
    return m;
}

// amount is left out, so a change of amount alone never counts as a change for rendering.
bool sameModulation (const SplineModulation& a, const SplineModulation& b) noexcept
{
    return a.mode == b.mode && a.source == b.source && a.speed == b.speed && a.shape == b.shape;
}
} // namespace

bool isValid (const SplineShape& shape) noexcept
{
    // Only the 480 record values are checked; the remaining 544 doubles of the array are never
    // read.
    for (int i = 0; i < kUsedValues; ++i)
    {
        const auto v = shape[(size_t) i];

        if (! std::isfinite (v) || v < 0.0 || v > 1.0)
            return false;
    }

    return startsACurve (shape);
}

bool startsACurve (const SplineShape& shape) noexcept
{
    // Presence is any non-zero value, so an all-zero array fails here because record 0 is not
    // present.
    return shape[(size_t) index (0, kPresent)] != 0.0 && shape[(size_t) index (1, kPresent)] != 0.0
           && shape[(size_t) index (0, kX)] != shape[(size_t) index (1, kX)];
}

void clampValues (SplineShape& shape) noexcept
{
    for (int i = 0; i < kUsedValues; ++i)
    {
        auto& v = shape[(size_t) i];
        // NaN becomes 0, while ±infinity clamps to 0 or 1 like any other out-of-range value.
        v = std::isnan (v) ? 0.0 : std::clamp (v, 0.0, 1.0);
    }
}

void writeDefault (SplineShape& shape) noexcept
{
    shape.fill (0.0);
    int record = 0;

    for (auto& p : kDefaultPoints)
    {
        // Record 2's x, for example, lands at 2 × 30 + 1 = 61.
        const auto at = [record] (int field) { return (size_t) index (record, field); };
        shape[at (kPresent)] = 1.0;
        shape[at (kX)] = p.x;
        shape[at (kY)] = p.y;
        shape[at (kCp1X)] = p.cp1x;
        shape[at (kCp1Y)] = p.cp1y;
        shape[at (kCp2X)] = p.cp2x;
        shape[at (kCp2Y)] = p.cp2y;
        shape[at (kType)] = encodeInt (p.type);
        shape[at (kCp1Modulation + kModSpeed)] = kDefaultCp1Speed;
        ++record;
    }

    // Records 3 to 15 keep kPresent at 0 and get type kNone, stored as 0.1 and read back as 10,
    // which ends the point list.
    for (; record < kNumRecords; ++record)
        shape[(size_t) index (record, kType)] = encodeInt (PointType::kNone);
}

bool makeValid (SplineShape& shape) noexcept
{
    // A valid shape is left untouched, so a restored shape keeps its exact values.
    if (isValid (shape))
        return false;

    clampValues (shape);

    // Clamping alone cannot make records 0 and 1 present or give them different x values, so such
    // a shape is replaced whole.
    if (! startsACurve (shape))
        writeDefault (shape);

    return true;
}

SplineRecordTable toRecords (const SplineShape& shape) noexcept
{
    SplineRecordTable table;

    for (int k = 0; k < kNumRecords; ++k)
    {
        // kPresent is not copied; the record table carries only geometry, type and modulation.
        const auto at = [&shape, k] (int field) { return static_cast<float> (shape[(size_t) index (k, field)]); };
        auto& r = table[(size_t) k];
        r.x = at (kX);
        r.y = at (kY);
        r.cp1x = at (kCp1X);
        r.cp1y = at (kCp1Y);
        r.cp2x = at (kCp2X);
        r.cp2y = at (kCp2Y);

        const auto type = decodeInt (shape[(size_t) index (k, kType)]);
        r.type = isKnownType (type) ? type : PointType::kNone;

        // The three blocks start at fields 8, 13 and 18: the point's block and the blocks of the
        // two control points.
        for (int b = 0; b < kNumModulationBlocks; ++b)
            r.modulation[(size_t) b] = toModulation (shape, index (k, kPointModulation + b * kModulationSize));
    }

    return table;
}

void markAllPresent (SplineShape& shape) noexcept
{
    for (int k = 0; k < kNumRecords; ++k)
        shape[(size_t) index (k, kPresent)] = 1.0;
}

bool sameForRendering (const SplineRecordTable& a, const SplineRecordTable& b) noexcept
{
    // Fields are compared exactly as floats; both tables hold 16 records.
    for (size_t k = 0; k < a.size(); ++k)
        if (! a[k].sameForRendering (b[k]))
            return false;

    return true;
}
} // namespace SplineFormat

bool SplineRecord::sameForRendering (const SplineRecord& o) const noexcept
{
    if (x != o.x || y != o.y || cp1x != o.cp1x || cp1y != o.cp1y || cp2x != o.cp2x || cp2y != o.cp2y || type != o.type)
        return false;

    for (size_t b = 0; b < modulation.size(); ++b)
        if (! SplineFormat::sameModulation (modulation[b], o.modulation[b]))
            return false;

    return true;
}
