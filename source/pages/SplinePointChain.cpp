/*
 * Reads a flat stored shape into an ordered list of points and writes it back, and carries out
 * every edit the spline editor offers. The first point is the start at x 0 and the last sits at x
 * 1. Each later point draws a linear, quadratic or cubic segment from the previous one, with up to
 * two control points. Most edits that add, remove or re-type points go through tryEdit. tryEdit
 * changes a copy and keeps it only if isWellFormed accepts it, so a refused edit leaves the chain
 * as it was. Moves, normalising and randomising keep the same rules with checks of their own.
 */
#include "SplinePointChain.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace SplineFormat;

namespace
{
// Smallest amount setModulationAmount accepts for vertical modulation.
constexpr double kMinVerticalAmount = 0.05;

// A random draw can land exactly on a bound, which the order does not allow: a few more draws.
constexpr int kRandomAttempts = 8;

// Only these three types draw a segment; the start type and kNone do not, so a record of any other
// type ends the curve when reading and fails isWellFormed.
bool isSegmentType (int type) noexcept
{
    return type == PointType::kLinear || type == PointType::kQuadratic || type == PointType::kCubic;
}

// Closed range; a NaN fails both comparisons and so counts as out of range.
bool inUnitRange (double v) noexcept { return v >= 0.0 && v <= 1.0; }
} // namespace

//==============================================================================
bool SplinePointChain::Point::hasCp1() const noexcept { return type == PointType::kQuadratic || type == PointType::kCubic; }
bool SplinePointChain::Point::hasCp2() const noexcept { return type == PointType::kCubic; }

// The point handle always exists; a control handle exists only when the point's type carries it.
bool SplinePointChain::Point::has (Handle h) const noexcept
{
    return h == Handle::point || (h == Handle::cp1 && hasCp1()) || (h == Handle::cp2 && hasCp2());
}

// Any handle other than point and cp1 reads cp2, so callers check has() first when the handle may
// be absent.
double SplinePointChain::Point::xOf (Handle h) const noexcept
{
    return h == Handle::point ? x : (h == Handle::cp1 ? cp1x : cp2x);
}

double SplinePointChain::Point::yOf (Handle h) const noexcept
{
    return h == Handle::point ? y : (h == Handle::cp1 ? cp1y : cp2y);
}

//==============================================================================
SplinePointChain::SplinePointChain()
{
    SplineShape shape {};
    // The default shape is read through fromShape like any stored shape, so it gets the same
    // clamping and repair.
    writeDefault (shape);
    points = fromShape (shape)->points;
}

SplinePointChain::Point SplinePointChain::linearAt (double x, double y)
{
    // Only type and position are set; control fields and modulation keep Point's defaults.
    Point p;
    p.type = PointType::kLinear;
    p.x = x;
    p.y = y;
    return p;
}

std::optional<SplinePointChain> SplinePointChain::fromShape (const SplineShape& stored)
{
    // Read with its values clamped, as the curve builders read it.
    auto shape = stored;
    // Clamping a copy leaves the caller's shape untouched.
    clampValues (shape);

    if (! startsACurve (shape))
        return {};

    std::vector<Point> read;

    for (int k = 0; k < kNumRecords; ++k)
    {
        // Reads one field of record k through the flat layout given by index().
        const auto at = [&shape, k] (int field) { return shape[(size_t) index (k, field)]; };
        Point p;
        // Record 0 is taken as the start whatever type is stored there, and its x is forced to 0
        // below.
        p.type = k == 0 ? PointType::kStart : decodeInt (at (kType));

        // The curve ends at the first record that draws no segment.
        if (k > 0 && ! isSegmentType (p.type))
            break;

        p.x = k == 0 ? 0.0 : at (kX);
        p.y = at (kY);
        p.cp1x = at (kCp1X);
        p.cp1y = at (kCp1Y);
        p.cp2x = at (kCp2X);
        p.cp2y = at (kCp2Y);

        for (int b = 0; b < kNumModulationBlocks; ++b)
        {
            const auto first = kPointModulation + b * kModulationSize;
            auto& m = p.modulation[(size_t) b];
            m.mode = decodeInt (at (first + kModMode));
            // The stored amount is half the amount held here: a stored 0.3 reads as 0.6. writeTo
            // halves it again.
            m.amount = at (first + kModAmount) * 2.0;
            m.source = decodeInt (at (first + kModSource));
            m.speed = at (first + kModSpeed);
            m.shape = decodeInt (at (first + kModShape));
        }

        // A point that falls back cannot be drawn in order: it is left out.
        if (! read.empty() && p.x <= read.back().x)
            continue;

        read.push_back (p);

        // Records after the first point at or past x 1 are ignored. For example, xs 0, 0.4, 0.3,
        // 0.7, 1.0, 0.2 read as 0, 0.4, 0.7, 1.0: 0.3 falls back and 0.2 comes after the end.
        if (k > 0 && p.x >= 1.0)
            break;
    }

    // A start point alone draws no segment, so such a shape gives no chain.
    if (read.size() < 2)
        return {};

    SplinePointChain chain (std::move (read));
    // Pins the ends and pulls control points into their spans: a last point read at x 0.8 becomes
    // 1.0.
    chain.repair();
    return chain;
}

void SplinePointChain::writeTo (SplineShape& shape) const
{
    // Every record is written, not only the used ones, so nothing from an earlier, longer chain
    // survives.
    for (int k = 0; k < kNumRecords; ++k)
    {
        const auto at = [&shape, k] (int field) -> double& { return shape[(size_t) index (k, field)]; };

        // Zeroing first means fields a point lacks, such as cp2 of a linear point, are stored as
        // 0.
        for (int field = 0; field < kRecordSize; ++field)
            at (field) = 0.0;

        // Unused records are still marked present. They get type kNone, which is where fromShape
        // stops reading.
        at (kPresent) = 1.0;

        if (k >= size())
        {
            at (kType) = encodeInt (PointType::kNone);
            continue;
        }

        const auto& p = points[(size_t) k];
        at (kX) = p.x;
        at (kY) = p.y;
        at (kCp1X) = p.cp1x;
        at (kCp1Y) = p.cp1y;
        at (kCp2X) = p.cp2x;
        at (kCp2Y) = p.cp2y;
        at (kType) = encodeInt (p.type);

        for (int b = 0; b < kNumModulationBlocks; ++b)
        {
            const auto first = kPointModulation + b * kModulationSize;
            const auto& m = p.modulation[(size_t) b];
            at (first + kModMode) = encodeInt (m.mode);
            // Inverse of the doubling in fromShape.
            at (first + kModAmount) = m.amount * 0.5;
            at (first + kModSource) = encodeInt (m.source);
            at (first + kModSpeed) = m.speed;
            at (first + kModShape) = encodeInt (m.shape);
        }

        // Only the cp1 block's speed has this fallback: a zero there is stored as
        // kDefaultCp1Speed.
        auto& cp1Speed = at (kCp1Modulation + kModSpeed);

        if (cp1Speed == 0.0)
            cp1Speed = kDefaultCp1Speed;
    }

    // Last pass over the used values: any non-finite value becomes 0 and the rest are clamped to
    // [0, 1], so an amount above 2 is stored as 1.
    for (int i = 0; i < kUsedValues; ++i)
    {
        auto& v = shape[(size_t) i];
        v = std::isfinite (v) ? std::clamp (v, 0.0, 1.0) : 0.0;
    }
}

//==============================================================================
void SplinePointChain::repair() noexcept
{
    // Only the ends, the ys and the control xs are repaired; inner point xs are not reordered
    // here, since fromShape has already dropped points that fall back.
    points.front().type = PointType::kStart;
    points.front().x = 0.0;
    points.back().x = 1.0;

    for (size_t i = 0; i < points.size(); ++i)
    {
        auto& p = points[i];
        p.y = std::clamp (p.y, 0.0, 1.0);

        if (i == 0)
            continue;

        const auto left = points[i - 1].x;

        if (p.hasCp1())
        {
            // cp1 is clamped before cp2, so cp2 is bounded by the clamped cp1. For example, with
            // left 0.2 and x 0.5, a cp1x of 0.7 becomes 0.5, and a cp2x of 0.3 then also becomes
            // 0.5.
            p.cp1x = std::clamp (p.cp1x, left, p.x);
            p.cp1y = std::clamp (p.cp1y, 0.0, 1.0);
        }

        if (p.hasCp2())
        {
            p.cp2x = std::clamp (p.cp2x, p.cp1x, p.x);
            p.cp2y = std::clamp (p.cp2y, 0.0, 1.0);
        }
    }
}

bool SplinePointChain::isWellFormed() const noexcept
{
    const auto n = size();

    // The rules every edit must keep: 2 to kMaxPoints points, ends at x 0 and 1, every y in [0,
    // 1], point xs strictly rising, and control xs inside their segment, where equal bounds are
    // allowed.
    if (n < 2 || n > kMaxPoints || points.front().x != 0.0 || points.back().x != 1.0)
        return false;

    for (int i = 0; i < n; ++i)
    {
        const auto& q = points[(size_t) i];

        if (! inUnitRange (q.y))
            return false;

        if (i == 0)
            continue;

        const auto& p = points[(size_t) i - 1];

        if (! isSegmentType (q.type) || ! (q.x > p.x))
            return false;

        if (q.hasCp1() && (q.cp1x < p.x || q.cp1x > q.x || ! inUnitRange (q.cp1y)))
            return false;

        if (q.hasCp2() && (q.cp2x < q.cp1x || q.cp2x > q.x || ! inUnitRange (q.cp2y)))
            return false;
    }

    return true;
}

// The x that point i must stay left of: the next point's cp1x when it has one, else the next
// point's x. For example, a next quadratic at 0.8 with cp1x 0.6 gives 0.6. i must be below size()
// - 1.
double SplinePointChain::leftLimitOfNext (int i) const noexcept
{
    const auto& next = points[(size_t) i + 1];
    return next.hasCp1() ? next.cp1x : next.x;
}

template <typename Edit>
bool SplinePointChain::tryEdit (Edit&& edit)
{
    // The edit runs on a copy; it may refuse by returning false or leave the copy malformed, and
    // in both cases the copy is dropped.
    SplinePointChain candidate (*this);

    if (! edit (candidate.points) || ! candidate.isWellFormed())
        return false;

    points = std::move (candidate.points);
    return true;
}

//==============================================================================
std::optional<SplinePointChain::Target> SplinePointChain::hitTest (double x, double y, Reach pointReach, Reach controlReach) const
{
    // A reach is a half-width per axis in shape units, so the hit area is a box around the handle.
    const auto within = [x, y] (double hx, double hy, Reach r) { return std::abs (x - hx) <= r.x && std::abs (y - hy) <= r.y; };

    // The first match wins, in point order and for each point its square before its control
    // points, so overlapping handles go to the lower index and to the point.
    for (int i = 0; i < size(); ++i)
    {
        const auto& p = points[(size_t) i];

        if (within (p.x, p.y, pointReach))
            return Target { i, Handle::point };

        if (p.hasCp1() && within (p.cp1x, p.cp1y, controlReach))
            return Target { i, Handle::cp1 };

        if (p.hasCp2() && within (p.cp2x, p.cp2y, controlReach))
            return Target { i, Handle::cp2 };
    }

    return {};
}

bool SplinePointChain::moveHandle (Target t, double x, double y)
{
    if (! juce::isPositiveAndBelow (t.index, size()) || ! points[(size_t) t.index].has (t.handle))
        return false;

    const auto i = t.index;
    auto& p = points[(size_t) i];
    auto changed = false;

    // y and x are judged separately: an in-range y is applied even when the x is refused, and the
    // result is true if either changed.
    if (inUnitRange (y) && y != p.yOf (t.handle))
    {
        (t.handle == Handle::point ? p.y : (t.handle == Handle::cp1 ? p.cp1y : p.cp2y)) = y;
        changed = true;
    }

    if (x == p.xOf (t.handle))
        return changed;

    switch (t.handle)
    {
        case Handle::point:
            // The ends never move in x. An inner point must stay strictly right of the previous
            // point and of its own control points, and left of leftLimitOfNext. With previous x
            // 0.2, cp1x 0.3 and next cp1x 0.6, x 0.25 is refused and 0.5 is taken.
            if (i > 0 && ! isEnd (i) && x > points[(size_t) i - 1].x && (! p.hasCp1() || x > p.cp1x) && (! p.hasCp2() || x > p.cp2x)
                && x < leftLimitOfNext (i))
            {
                p.x = x;
                changed = true;
            }
            break;

        case Handle::cp1:
            // has() has already refused the start point, whose kStart type carries no control
            // points, so here i is at least 1.
            if (x > points[(size_t) i - 1].x && x < p.x && (! p.hasCp2() || x < p.cp2x))
            {
                p.cp1x = x;
                changed = true;
            }
            break;

        case Handle::cp2:
            if (x > p.cp1x && x < p.x)
            {
                p.cp2x = x;
                changed = true;
            }
            break;
    }

    return changed;
}

bool SplinePointChain::doubleClickHandle (Target t)
{
    if (! juce::isPositiveAndBelow (t.index, size()) || ! points[(size_t) t.index].has (t.handle))
        return false;

    const auto i = (size_t) t.index;

    switch (t.handle)
    {
        case Handle::point:
            // Double-clicking a point deletes it, with the same rules as the menu.
            return remove (t);

        case Handle::cp1:
            if (isFull())
                return false;

            // The control point becomes a point of its own, before this one.
            return tryEdit ([i] (std::vector<Point>& pts)
                            {
                                auto& q = pts[i];
                                const auto inserted = linearAt (q.cp1x, q.cp1y);

                                // A cubic keeps its cp2 as its only control. For example, a cubic
                                // at 0.8 with cp1 (0.3, 0.2) and cp2 (0.6, 0.9) gives a linear
                                // point at (0.3, 0.2), then a quadratic with cp1 (0.6, 0.9).
                                if (q.type == PointType::kCubic)
                                {
                                    q.cp1x = q.cp2x;
                                    q.cp1y = q.cp2y;
                                    q.type = PointType::kQuadratic;
                                }
                                else
                                {
                                    q.type = PointType::kLinear;
                                }

                                pts.insert (pts.begin() + (std::ptrdiff_t) i, inserted);
                                return true;
                            });

        case Handle::cp2:
            // The end point would leave x 1, which isWellFormed refuses.
            if (isFull() || isEnd (t.index))
                return false;

            // The point moves onto its second control point; a point stays where it was.
            return tryEdit ([i] (std::vector<Point>& pts)
                            {
                                auto& q = pts[i];
                                // The point keeps cp1 and now ends at its old cp2; the linear
                                // point after it restores the old end.
                                const auto inserted = linearAt (q.x, q.y);
                                q.x = q.cp2x;
                                q.y = q.cp2y;
                                q.type = PointType::kQuadratic;
                                pts.insert (pts.begin() + (std::ptrdiff_t) i + 1, inserted);
                                return true;
                            });
    }

    // Reached only for a handle value outside the three cases.
    return false;
}

bool SplinePointChain::doubleClickSpace (double x, double y)
{
    if (isFull() || ! isWellFormed() || ! inUnitRange (x) || ! inUnitRange (y))
        return false;

    // The segment under the click is the one ending at the first point at or right of x.
    const auto found = std::find_if (points.begin(), points.end(), [x] (const Point& p) { return p.x >= x; });

    // On the start point's column, or exactly on a point's: there is no segment to shape.
    if (found == points.begin() || found == points.end() || found->x == x)
        return false;

    const auto i = (size_t) std::distance (points.begin(), found);

    return tryEdit ([i, x, y] (std::vector<Point>& pts)
                    {
                        auto& q = pts[i];

                        // Each case shapes that segment more, keeping control xs in order: a
                        // linear segment takes the click as cp1, and a quadratic takes it as cp2,
                        // or as cp1 when it lies left of the old cp1. For example, a cp1x of 0.5
                        // and a click at 0.3 give cp1 0.3 and cp2 0.5.
                        switch (q.type)
                        {
                            case PointType::kLinear:
                                q.type = PointType::kQuadratic;
                                q.cp1x = x;
                                q.cp1y = y;
                                return true;

                            case PointType::kQuadratic:
                                q.type = PointType::kCubic;

                                if (x > q.cp1x)
                                {
                                    q.cp2x = x;
                                    q.cp2y = y;
                                }
                                else
                                {
                                    q.cp2x = q.cp1x;
                                    q.cp2y = q.cp1y;
                                    q.cp1x = x;
                                    q.cp1y = y;
                                }
                                return true;

                            case PointType::kCubic:
                                if (x > q.cp2x)
                                {
                                    // The point moves to the click and keeps its curve; a straight
                                    // segment leads on to where it was.
                                    const auto rest = linearAt (q.x, q.y);
                                    q.x = x;
                                    q.y = y;
                                    pts.insert (pts.begin() + (std::ptrdiff_t) i + 1, rest);
                                }
                                else if (x >= q.cp1x)
                                {
                                    // Split between the control points: each half keeps one.
                                    auto rest = q;
                                    rest.type = PointType::kQuadratic;
                                    rest.cp1x = q.cp2x;
                                    rest.cp1y = q.cp2y;
                                    q.x = x;
                                    q.y = y;
                                    q.type = PointType::kQuadratic;
                                    pts.insert (pts.begin() + (std::ptrdiff_t) i + 1, rest);
                                }
                                else
                                {
                                    // Left of cp1, a straight segment leads to the click and the
                                    // cubic then runs from there unchanged.
                                    pts.insert (pts.begin() + (std::ptrdiff_t) i, linearAt (x, y));
                                }
                                return true;

                            // Not reached for a start point, since found is never the first point;
                            // any other type is refused.
                            default:
                                return false;
                        }
                    });
}

bool SplinePointChain::canDelete (Target t) const noexcept
{
    if (! juce::isPositiveAndBelow (t.index, size()) || ! points[(size_t) t.index].has (t.handle))
        return false;

    // Control points can always be deleted; a point only when it is neither the start nor the end.
    return t.handle != Handle::point || (t.index > 0 && ! isEnd (t.index));
}

bool SplinePointChain::remove (Target t)
{
    if (! canDelete (t))
        return false;

    const auto i = (size_t) t.index;

    return tryEdit ([i, handle = t.handle] (std::vector<Point>& pts)
                    {
                        auto& q = pts[i];

                        // A linear point is erased. A curved point moves onto its last control
                        // point, which then goes, so one control fewer remains. If that control
                        // lay on the previous point's x, tryEdit refuses the result.
                        if (handle == Handle::point)
                        {
                            if (q.type == PointType::kLinear)
                            {
                                pts.erase (pts.begin() + (std::ptrdiff_t) i);
                            }
                            else if (q.type == PointType::kQuadratic)
                            {
                                // The point takes its control point's place.
                                q.x = q.cp1x;
                                q.y = q.cp1y;
                                q.type = PointType::kLinear;
                            }
                            else
                            {
                                q.x = q.cp2x;
                                q.y = q.cp2y;
                                q.type = PointType::kQuadratic;
                            }
                        }
                        else if (handle == Handle::cp1 && q.type == PointType::kCubic)
                        {
                            q.cp1x = q.cp2x;
                            q.cp1y = q.cp2y;
                            q.type = PointType::kQuadratic;
                        }
                        else
                        {
                            // Dropping the last control: a cubic's cp2 makes a quadratic, a
                            // quadratic's cp1 a linear point.
                            q.type = q.type == PointType::kCubic ? PointType::kQuadratic : PointType::kLinear;
                        }

                        return true;
                    });
}

bool SplinePointChain::canInsertAfter (int i) const noexcept
{
    // Not after the end point, and not when the chain is full.
    return ! isFull() && i >= 0 && i < size() - 1;
}

bool SplinePointChain::insertAfter (int i, int type, ClassicRand::Stream& random)
{
    if (! canInsertAfter (i) || ! isSegmentType (type))
        return false;

    for (int attempt = 0; attempt < kRandomAttempts; ++attempt)
    {
        // The new point's x lies between point i and leftLimitOfNext, so the next segment's cp1
        // still lies right of its new start.
        const auto left = points[(size_t) i].x;

        Point q;
        q.type = type;
        q.x = uniform (random, left, leftLimitOfNext (i));
        q.y = uniform (random, 0.0, 1.0);

        if (type == PointType::kQuadratic)
        {
            q.cp1x = uniform (random, left, q.x);
            q.cp1y = uniform (random, 0.0, 1.0);
        }
        else if (type == PointType::kCubic)
        {
            // cp2x is drawn first so that cp1x, drawn below it, keeps the two in order.
            q.cp2x = uniform (random, left, q.x);
            q.cp1x = uniform (random, left, q.cp2x);
            q.cp1y = uniform (random, 0.0, 1.0);
            q.cp2y = uniform (random, 0.0, 1.0);
        }

        // A draw equal to left breaks the strict x order and is refused, and another round draws
        // again. After kRandomAttempts rounds the chain is unchanged and false is returned.
        if (tryEdit ([i, &q] (std::vector<Point>& pts)
                     {
                         pts.insert (pts.begin() + i + 1, q);
                         return true;
                     }))
            return true;
    }

    return false;
}

//==============================================================================
bool SplinePointChain::normalise()
{
    auto lowest = std::numeric_limits<double>::max();
    auto highest = std::numeric_limits<double>::lowest();

    for (auto& p : points)
    {
        // Bounds cover every present handle, widened by half of each vertical modulation amount,
        // so that the modulated range fits in [0, 1] too.
        for (auto h : { Handle::point, Handle::cp1, Handle::cp2 })
        {
            if (! p.has (h))
                continue;

            const auto y = p.yOf (h);
            const auto& m = p.modulationOf (h);
            const auto half = m.mode == kVerticalModulation ? m.amount * 0.5 : 0.0;
            lowest = std::min (lowest, y - half);
            highest = std::max (highest, y + half);
        }
    }

    // Nothing to do when all heights are equal or the shape already spans exactly 0 to 1.
    if (! (highest > lowest) || (lowest == 0.0 && highest == 1.0))
        return false;

    const auto range = highest - lowest;
    // For example, ys from 0.2 to 0.6 give range 0.4, so 0.2 maps to 0, 0.4 to 0.5 and 0.6 to 1.
    const auto stretch = [lowest, range] (double& y) { y = std::clamp ((y - lowest) / range, 0.0, 1.0); };

    for (auto& p : points)
    {
        stretch (p.y);

        if (p.hasCp1())
            stretch (p.cp1y);

        if (p.hasCp2())
            stretch (p.cp2y);

        // Every block in vertical mode is scaled, including those of handles the point lacks, so
        // amounts keep their size relative to the stretched shape.
        for (auto& m : p.modulation)
            if (m.mode == kVerticalModulation)
                m.amount /= range;
    }

    return true;
}

void SplinePointChain::randomise (ClassicRand::Stream& random)
{
    // The count and types of points stay; positions and heights are redrawn, and the ends keep x 0
    // and 1.
    for (int attempt = 0; attempt < kRandomAttempts; ++attempt)
    {
        SplinePointChain candidate (*this);
        auto& pts = candidate.points;
        const auto n = pts.size();

        for (size_t i = 0; i < n; ++i)
        {
            auto& p = pts[i];

            // Points are drawn left to right. Each inner x lies between the previous point's new x
            // and the next point's still unchanged left limit. The next point's controls are then
            // drawn from this new x, so order holds.
            if (i > 0 && i + 1 < n)
                p.x = uniform (random, pts[i - 1].x, candidate.leftLimitOfNext ((int) i));

            if (i > 0 && p.type == PointType::kQuadratic)
            {
                p.cp1x = uniform (random, pts[i - 1].x, p.x);
            }
            else if (i > 0 && p.type == PointType::kCubic)
            {
                p.cp2x = uniform (random, pts[i - 1].x, p.x);
                p.cp1x = uniform (random, pts[i - 1].x, p.cp2x);
            }

            p.y = uniform (random, 0.0, 1.0);

            if (p.hasCp1())
                p.cp1y = uniform (random, 0.0, 1.0);

            if (p.hasCp2())
                p.cp2y = uniform (random, 0.0, 1.0);
        }

        // Only a well-formed draw is kept, then stretched to full height; when every attempt fails
        // the chain stays as it was.
        if (candidate.isWellFormed())
        {
            points = std::move (pts);
            normalise();
            return;
        }
    }
}

bool SplinePointChain::setModulationAmount (Target t, double amount)
{
    if (! juce::isPositiveAndBelow (t.index, size()) || ! points[(size_t) t.index].has (t.handle))
        return false;

    const auto i = t.index;
    auto& p = points[(size_t) i];
    auto& m = p.modulationOf (t.handle);
    const auto half = amount * 0.5;

    // A vertical amount must be at least kMinVerticalAmount and keep y ± half within [0, 1]. For
    // example, at y 0.9 an amount of 0.3 reaches 1.05 and is refused, while 0.2 spans 0.8 to 1.0
    // and is taken.
    if (m.mode == kVerticalModulation)
    {
        const auto y = p.yOf (t.handle);

        if (amount < kMinVerticalAmount || y - half < 0.0 || y + half > 1.0)
            return false;
    }
    else if (m.mode == kHorizontalModulation)
    {
        const auto x = p.xOf (t.handle);
        const auto left = i > 0 ? points[(size_t) i - 1].x : 0.0;
        // A control point swings within its segment, up to its own point's x. A point swings up to
        // the next point's x, or 1 at the end, measured from the previous point's x, or 0 at the
        // start.
        const auto right = t.handle != Handle::point ? p.x : (isEnd (i) ? 1.0 : points[(size_t) i + 1].x);

        if (amount <= 0.0 || x - half < left || x + half > right)
            return false;
    }
    else
    {
        // Modes other than vertical and horizontal take no amount.
        return false;
    }

    m.amount = amount;
    return true;
}

double SplinePointChain::uniform (ClassicRand::Stream& random, double a, double b)
{
    const auto r = random.next();
    // Scales r by (b - a) / kMax and adds a, so r 0 gives a and r equal to kMax gives b. With a
    // 0.2, b 0.6 and r half of kMax, the result is 0.4. An empty or reversed range returns a
    // without dividing by zero.
    return b > a ? r / (ClassicRand::kMax / (b - a)) + a : a;
}
