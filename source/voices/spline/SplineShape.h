#pragma once

#include <array>

/**
    The stored form of a drawn shape: 1024 doubles, of which the first 480 hold 16 point records
    of 30 values. Record k occupies [30k, 30k + 30). Integer fields are stored as value / 100.
    All used values lie in [0, 1]; x runs from the start (0) to the end (1) of the curve, y from
    the top (0) to the bottom (1).

    A slot owns its shapes, each behind its own lock (SharedSplineShape): the shape editor, the
    state and the curve builders read and write copies.
*/
using SplineShape = std::array<double, 1024>;

namespace SplineFormat
{
constexpr int kArraySize = 1024;
constexpr int kRecordSize = 30;
constexpr int kNumRecords = 16;
constexpr int kUsedValues = kRecordSize * kNumRecords;

/** Fields of a point record. */
enum Field
{
    kPresent = 0,
    kX = 1,
    kY = 2,
    kCp1X = 3,
    kCp1Y = 4,
    kCp2X = 5,
    kCp2Y = 6,
    kType = 7,
    kPointModulation = 8, // three blocks of kModulationSize: point, control point 1, control point 2
    kCp1Modulation = 13,
    kCp2Modulation = 18
};

/** Fields of a modulation block. */
enum ModulationField
{
    kModMode = 0,
    kModAmount = 1,
    kModSource = 2,
    kModSpeed = 3,
    kModShape = 4,
    kModulationSize = 5
};

constexpr int kNumModulationBlocks = 3;

/** How the segment that ends at a point is drawn from the previous point. */
namespace PointType
{
constexpr int kStart = 0;
constexpr int kLinear = 1;
constexpr int kQuadratic = 2;
constexpr int kCubic = 3;
constexpr int kNone = 10; // record not in use; ends the point list
} // namespace PointType

/** The speed the shape editor writes into control point 1's modulation block when it is 0. */
constexpr double kDefaultCp1Speed = 1.0 / 2.01;

constexpr int index (int record, int field) noexcept { return record * kRecordSize + field; }

/** int(float(value × 100) + 0.5), as every integer field is read back. */
inline int decodeInt (double value) noexcept
{
    return static_cast<int> (static_cast<float> (value * 100.0) + 0.5f);
}

constexpr double encodeInt (int v) noexcept { return v / 100.0; }

/** Records 0 and 1 are present, their x values differ, and all 480 used values are finite and
    within [0, 1]. */
bool isValid (const SplineShape& shape) noexcept;

/** Records 0 and 1 are present and their x values differ: the shape starts a curve. */
bool startsACurve (const SplineShape& shape) noexcept;

/** Clamps every used value into [0, 1]; a value that is no number becomes 0. */
void clampValues (SplineShape& shape) noexcept;

/** The default shape: a start point at (0, 0), a linear point at (0.5, 0.05), a cubic end point
    at (1, 0) with control points (0.7, 0.1) and (0.8, 0.95), every further record marked unused.
    Rendered it starts at 1.0, reads 0.95 at the middle, dips to about 0.55 at about 73 % and
    returns to nearly 1.0 at the end. */
void writeDefault (SplineShape& shape) noexcept;

/** Makes a stored shape usable with as little change as possible: its values are clamped, and
    only a shape that then does not start a curve is replaced with the default one (so a fresh,
    all-zero array becomes the default shape). True when the shape changed. */
bool makeValid (SplineShape& shape) noexcept;
} // namespace SplineFormat

//==============================================================================
/** One modulation block of a record as the renderer copy holds it. The values have no effect on
    the curve; they are kept because a changed mode, source, speed or shape still asks for a
    render, as it always has. */
struct SplineModulation
{
    int mode = 0;
    float amount = 0.0f;
    int source = 0;
    float speed = 0.0f;
    int shape = 0;
};

/** A point record in single precision, as the renderer reads it. */
struct SplineRecord
{
    float x = 0.0f, y = 0.0f;
    float cp1x = 0.0f, cp1y = 0.0f, cp2x = 0.0f, cp2y = 0.0f;
    int type = SplineFormat::PointType::kNone;
    std::array<SplineModulation, SplineFormat::kNumModulationBlocks> modulation {};

    /** Equal in every field that changes whether a render is needed (all but the amounts). */
    bool sameForRendering (const SplineRecord& other) const noexcept;
};

using SplineRecordTable = std::array<SplineRecord, SplineFormat::kNumRecords>;

namespace SplineFormat
{
/** The renderer copy of a shape; a type outside {0, 1, 2, 3, 10} becomes 10. */
SplineRecordTable toRecords (const SplineShape& shape) noexcept;

/** Marks all 16 records present, as every shape that has been rendered is stored. */
void markAllPresent (SplineShape& shape) noexcept;

bool sameForRendering (const SplineRecordTable& a, const SplineRecordTable& b) noexcept;
} // namespace SplineFormat
