#pragma once

#include "platform/ClassicRand.h"
#include "voices/spline/SplineShape.h"

#include <array>
#include <optional>
#include <vector>

/**
    The shape the spline editor shows, as a chain of points: the start point, then one point per
    segment, each carrying the control points of the segment that ends at it. Coordinates are
    those of the stored shape (x 0..1 from start to end, y 0..1 from top to bottom); the editor
    maps them to pixels.

    Every edit keeps the chain drawable: the start point at x = 0, the end point at x = 1, the
    points strictly rising in x, each control point inside its segment, at most 16 points. An
    edit that would break this changes nothing and returns false.

    Message thread (a plain value: any thread that owns it).
*/
class SplinePointChain
{
public:
    static constexpr int kMaxPoints = SplineFormat::kNumRecords;

    enum class Handle
    {
        point,
        cp1,
        cp2
    };

    /** A modulation block as the editor holds it; amount is the full range as a fraction of the
        editor's height (vertical, mode 1) or width (horizontal, mode 2). */
    struct Modulation
    {
        int mode = 0;
        double amount = 0.0;
        int source = 0;
        double speed = 0.0;
        int shape = 0;
    };

    static constexpr int kVerticalModulation = 1;
    static constexpr int kHorizontalModulation = 2;

    struct Point
    {
        int type = SplineFormat::PointType::kLinear;
        double x = 0.0, y = 0.0;
        double cp1x = 0.0, cp1y = 0.0, cp2x = 0.0, cp2y = 0.0;
        std::array<Modulation, SplineFormat::kNumModulationBlocks> modulation {};

        bool hasCp1() const noexcept;
        bool hasCp2() const noexcept;
        bool has (Handle h) const noexcept;
        double xOf (Handle h) const noexcept;
        double yOf (Handle h) const noexcept;
        Modulation& modulationOf (Handle h) noexcept { return modulation[(size_t) h]; }
        const Modulation& modulationOf (Handle h) const noexcept { return modulation[(size_t) h]; }
    };

    /** Which handle of which point. */
    struct Target
    {
        int index = 0;
        Handle handle = Handle::point;

        bool operator== (const Target& o) const noexcept { return index == o.index && handle == o.handle; }
    };

    /** How far from a handle the mouse still reaches it, in shape units per axis. */
    struct Reach
    {
        double x = 0.0, y = 0.0;
    };

    /** The default shape. */
    SplinePointChain();

    /** The chain a stored shape holds, its values clamped into 0..1, or nothing when it does not
        start a curve (SplineFormat::startsACurve). Points are read until one reaches the right
        edge, record 15, or a record that is not a segment; points that do not rise in x are
        dropped and the last one is put on the right edge. */
    static std::optional<SplinePointChain> fromShape (const SplineShape& shape);

    /** The stored shape: one record per point, the rest marked unused, every used value
        clamped into 0..1. Values past the 16 records are left as they are. */
    void writeTo (SplineShape& shape) const;

    int size() const noexcept { return (int) points.size(); }
    bool isFull() const noexcept { return size() >= kMaxPoints; }
    const Point& operator[] (int i) const noexcept { return points[(size_t) i]; }
    const std::vector<Point>& getPoints() const noexcept { return points; }
    bool isEnd (int i) const noexcept { return i == size() - 1; }

    /** The first point, in chain order, with a handle in reach: the point, else its first and
        then its second control point. */
    std::optional<Target> hitTest (double x, double y, Reach pointReach, Reach controlReach) const;

    //==============================================================================
    /** A drag of a handle to (x, y): the level is taken when it lies in 0..1, the position when
        it keeps the order (a point strictly between its neighbours' nearest handles, a control
        point strictly inside its segment and after the first one; the start and end points
        never move sideways). Each is taken or refused on its own. */
    bool moveHandle (Target target, double x, double y);

    /** Double-click on a handle: a point is removed or loses its last control point (it moves
        there); a control point becomes a point of its own. */
    bool doubleClickHandle (Target target);

    /** Double-click on empty space: the segment under x gains a control point at (x, y), or a
        cubic segment is split there. Nothing when the chain is full. */
    bool doubleClickSpace (double x, double y);

    /** The "delete" of the point menu: a point of a linear segment goes, a curved one loses its
        last control point; a control point goes. */
    bool canDelete (Target target) const noexcept;
    bool remove (Target target);

    /** The "Add ... after" items: a point of type (linear, quadratic or cubic) after point index,
        at random between it and the next point's first handle, at a random level. */
    bool canInsertAfter (int index) const noexcept;
    bool insertAfter (int index, int type, ClassicRand::Stream& random);

    /** Stretches the levels (and vertical modulation ranges) to span exactly 0..1. */
    bool normalise();

    /** New random positions and levels for every point and control point, then normalise. */
    void randomise (ClassicRand::Stream& random);

    /** Sets the modulation range of a handle that has one, from a drag of its bar: at least
        0.05 and inside the editor (vertical), or between the neighbours (horizontal). */
    bool setModulationAmount (Target target, double amount);

    /** Uniform in [a, b] from one draw of the classic generator, as the editor has always drawn. */
    static double uniform (ClassicRand::Stream& random, double a, double b);

    /** Points strictly rising in x from 0 to 1, control points inside their segments, types
        that make segments, 2 to 16 points. */
    bool isWellFormed() const noexcept;

private:
    explicit SplinePointChain (std::vector<Point> p) : points (std::move (p)) {}

    /** Puts the ends on the edges and clamps levels and control points into their ranges. */
    void repair() noexcept;

    /** The x a point must stay left of: the next point's first control point, or the next point. */
    double leftLimitOfNext (int index) const noexcept;

    /** Runs edit on a copy and keeps the result when it is well formed. */
    template <typename Edit>
    bool tryEdit (Edit&& edit);

    static Point linearAt (double x, double y);

    std::vector<Point> points;
};
