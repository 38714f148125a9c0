/*
 * Tests three layers of the spline envelope. SplineRenderer turns a shape's point records into a
 * curve of n samples, and isValid and makeValid check and repair a stored SplineShape.
 * SplineEnvelope renders on update(), on the calling thread the first time and in the background
 * afterwards, and shows a new curve to its reader only after takeResult(). The helpers build
 * shapes record by record, render into vectors for comparison, copy the curve the envelope
 * currently exposes, and poll for background work with a timeout.
 */
#include "voices/spline/SplineEnvelope.h"
#include "voices/spline/SplineRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
using namespace SplineFormat;

// One point as a test writes it: its type, its position and two control points that default to 0
// for types that do not use them.
struct Point
{
    int type;
    double x, y;
    double cp1x = 0.0, cp1y = 0.0, cp2x = 0.0, cp2y = 0.0;
};

/** A shape as the editor writes it: the given points, every further record unused. */
SplineShape makeShape (std::initializer_list<Point> points)
{
    SplineShape shape {};
    int k = 0;

    for (auto& p : points)
    {
        // index maps record k and a field to its slot in the flat shape array; each point given
        // here is marked present.
        shape[(size_t) index (k, kPresent)] = 1.0;
        shape[(size_t) index (k, kX)] = p.x;
        shape[(size_t) index (k, kY)] = p.y;
        shape[(size_t) index (k, kCp1X)] = p.cp1x;
        shape[(size_t) index (k, kCp1Y)] = p.cp1y;
        shape[(size_t) index (k, kCp2X)] = p.cp2x;
        shape[(size_t) index (k, kCp2Y)] = p.cp2y;
        shape[(size_t) index (k, kType)] = encodeInt (p.type);
        ++k;
    }

    // Every remaining record up to kNumRecords is typed kNone; its other slots stay 0 from the
    // value-initialised array.
    for (; k < kNumRecords; ++k)
        shape[(size_t) index (k, kType)] = encodeInt (PointType::kNone);

    return shape;
}

SplineShape defaultShape()
{
    SplineShape shape {};
    writeDefault (shape);
    return shape;
}

std::vector<float> render (const SplineShape& shape, int n)
{
    // The buffer is zero-filled first, so a sample the renderer skips reads as 0 rather than
    // garbage.
    std::vector<float> curve ((size_t) n, 0.0f);
    SplineRenderer::render (toRecords (shape), n, curve.data());
    return curve;
}

// Copies whatever curve the envelope exposes now, which changes only when takeResult() swaps a new
// one in.
std::vector<float> frontCurve (const SplineEnvelope& envelope)
{
    return { envelope.curve(), envelope.curve() + envelope.curveLength() };
}

// Polls the condition once per millisecond and returns false once the timeout has passed with the
// condition still false.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 30000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}
} // namespace

//==============================================================================
TEST (SplineRenderer, DefaultShapeOverAThousandSamples)
{
    const auto curve = render (defaultShape(), 1000);
    const auto lowest = std::min_element (curve.begin(), curve.end());

    // The level is 1 − y, as the two-point test below shows, so the curve starts at the top.
    EXPECT_FLOAT_EQ (curve[0], 1.0f);
    EXPECT_NEAR (curve[500], 0.95f, 0.002f);
    EXPECT_NEAR (*lowest, 0.55f, 0.01f);
    EXPECT_NEAR (std::distance (curve.begin(), lowest), 726, 5);
    EXPECT_NEAR (curve[999], 0.998f, 0.002f);
}

TEST (SplineRenderer, TwoPointLineFallsByOneNthPerSample)
{
    const auto shape = makeShape ({ { PointType::kStart, 0.0, 0.0 }, { PointType::kLinear, 1.0, 1.0 } });

    // Over n samples the line's level at sample j is 1 − j/n. For example, with n = 7, sample 3 is
    // 1 − 3/7 ≈ 0.571, and the last sample stops one step short of 0.
    for (int n : { 1, 7, 1000, 44100 })
    {
        const auto curve = render (shape, n);

        for (int j = 0; j < n; ++j)
            ASSERT_NEAR (curve[(size_t) j], 1.0 - (double) j / n, 1e-6) << "n " << n << ", sample " << j;
    }
}

TEST (SplineRenderer, StartTypeInTheListEndsTheCurveAndHoldsItsLevel)
{
    const auto shape = makeShape ({ { PointType::kStart, 0.0, 0.0 },
                                    { PointType::kLinear, 0.5, 0.4 },
                                    { PointType::kStart, 1.0, 1.0 } });
    const auto curve = render (shape, 1000);
    // The first segment spans samples 0 to 499 and its level at j is 1 − 0.4·j/500, which gives
    // 0.8 at sample 250. The start-typed third point ends the curve, so the level at sample 499 is
    // held to the end.
    const auto held = 1.0f - 0.4f * 499.0f / 500.0f;

    EXPECT_NEAR (curve[250], 1.0f - 0.2f, 1e-6f);

    for (int j = 499; j < 1000; ++j)
        ASSERT_FLOAT_EQ (curve[(size_t) j], held) << "sample " << j;
}

TEST (SplineRenderer, PointCloserThanOneSampleIsOverwrittenByTheNextSegment)
{
    // The first segment is 0.4 samples long: it writes its start level (0, the top) at sample 0,
    // and the next segment, starting at the same sample, replaces it with its own start (1).
    const auto shape = makeShape ({ { PointType::kStart, 0.0, 0.0 },
                                    { PointType::kLinear, 0.0004, 1.0 },
                                    { PointType::kLinear, 1.0, 0.5 } });
    const auto curve = render (shape, 1000);

    // y = 1 gives level 0; the zero-length first segment leaves no trace.
    EXPECT_FLOAT_EQ (curve[0], 0.0f);
    EXPECT_NEAR (curve[998], 0.5f, 0.001f);
    EXPECT_FLOAT_EQ (curve[999], curve[998]);
}

TEST (SplineRenderer, BrokenShapesNeverWriteOutsideTheCurve)
{
    // Shapes that pass the validity check but not the editor's rules, as a state may carry them.
    const std::vector<std::pair<const char*, SplineShape>> cases {
        { "x falls back",
          makeShape ({ { PointType::kStart, 0.0, 0.0 }, { PointType::kLinear, 0.9, 0.5 }, { PointType::kCubic, 0.1, 1.0, 0.5, 0.2, 0.6, 0.9 }, { PointType::kQuadratic, 1.0, 0.0, 0.2, 0.1 } }) },
        { "control points outside the segment",
          makeShape ({ { PointType::kStart, 0.0, 0.0 }, { PointType::kQuadratic, 0.5, 0.5, 1.0, 1.0 }, { PointType::kCubic, 1.0, 0.0, 0.0, 1.0, 1.0, 0.0 } }) },
        { "control points reversed",
          makeShape ({ { PointType::kStart, 0.0, 0.0 }, { PointType::kCubic, 1.0, 1.0, 1.0, 0.0, 0.0, 1.0 } }) },
        { "segment of zero width",
          makeShape ({ { PointType::kStart, 0.0, 0.0 }, { PointType::kLinear, 0.5, 0.5 }, { PointType::kCubic, 0.5, 1.0, 0.5, 0.0, 0.5, 1.0 }, { PointType::kLinear, 1.0, 0.2 } }) },
        { "end before start",
          makeShape ({ { PointType::kStart, 1.0, 0.0 }, { PointType::kQuadratic, 0.0, 1.0, 0.5, 0.5 } }) },
    };

    // The n curve samples sit between two runs of 20000 sentinels, so a write anywhere near the
    // curve but outside it changes a sentinel.
    constexpr int n = 500, guard = 20000;
    constexpr float sentinel = -12345.0f;

    for (auto& [name, shape] : cases)
    {
        std::vector<float> buffer (n + 2 * guard, sentinel);
        // The curve region is zeroed, as render() does, so only the sentinels mark memory the
        // renderer must not touch.
        std::fill_n (buffer.begin() + guard, n, 0.0f);
        SplineRenderer::render (toRecords (shape), n, buffer.data() + guard);

        for (int i = 0; i < guard; ++i)
        {
            ASSERT_EQ (buffer[(size_t) i], sentinel) << name << ": wrote before the curve at " << i - guard;
            ASSERT_EQ (buffer[(size_t) (guard + n + i)], sentinel) << name << ": wrote past the curve at " << n + i;
        }

        // Inside the curve, a broken shape may give any level but never NaN or infinity.
        for (int i = 0; i < n; ++i)
            ASSERT_TRUE (std::isfinite (buffer[(size_t) (guard + i)])) << name << ", sample " << i;
    }
}

//==============================================================================
TEST (SplineShape, OutOfRangeValuesAreClampedAndOnlyAShapeWithoutAStartBecomesTheDefault)
{
    // The default shape with one slot overwritten, which is enough to make it invalid in a single
    // way.
    auto withValue = [] (int i, double v)
    {
        auto shape = defaultShape();
        shape[(size_t) i] = v;
        return shape;
    };

    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();

    // Each stored shape with the shape it is drawn as: the default one only where the first two
    // records start no curve; else the same shape with each value clamped (not a number: 0).
    const std::vector<std::tuple<const char*, SplineShape, SplineShape>> cases {
        { "fresh array", SplineShape {}, defaultShape() },
        { "record 1 missing", withValue (index (1, kPresent), 0.0), defaultShape() },
        { "first points at the same x", withValue (index (1, kX), 0.0), defaultShape() },
        { "record 1's x no number: at the start's x", withValue (index (1, kX), nan), defaultShape() },
        { "value above 1", withValue (index (2, kCp2Y), 1.5), withValue (index (2, kCp2Y), 1.0) },
        { "negative value", withValue (index (1, kY), -0.1), withValue (index (1, kY), 0.0) },
        { "not a number", withValue (index (2, kCp1Y), nan), withValue (index (2, kCp1Y), 0.0) },
        { "infinite", withValue (index (2, kCp1X), infinity), withValue (index (2, kCp1X), 1.0) },
        { "record 1 beyond the end", withValue (index (1, kX), 7.0), withValue (index (1, kX), 1.0) },
    };

    for (auto& [name, original, drawnAs] : cases)
    {
        // Each stored case must fail the check, while its expected repair must pass it.
        EXPECT_FALSE (isValid (original)) << name;
        ASSERT_TRUE (isValid (drawnAs)) << name;

        auto made = original;
        // makeValid reports that it changed something and must produce exactly the expected shape.
        EXPECT_TRUE (makeValid (made)) << name;
        EXPECT_EQ (made, drawnAs) << name;

        EngineRates rates;
        SplineEnvelope envelope (rates);
        auto shape = original;

        // update() repairs the caller's shape in place, so the shape passes isValid afterwards,
        // and it renders the repaired version.
        EXPECT_TRUE (envelope.update (shape, 1000)) << name;
        EXPECT_TRUE (isValid (shape)) << name;
        ASSERT_TRUE (envelope.takeResult()) << name;
        EXPECT_EQ (frontCurve (envelope), render (drawnAs, 1000)) << name;
    }

    auto unchanged = defaultShape();
    // On a shape that is already valid, makeValid reports no change and leaves every slot as it
    // was.
    EXPECT_FALSE (makeValid (unchanged));
    EXPECT_EQ (unchanged, defaultShape());
}

//==============================================================================
TEST (SplineEnvelope, FirstUpdateRendersOnTheCallingThreadAndMarksAllRecordsPresent)
{
    EngineRates rates;
    SplineEnvelope envelope (rates);
    auto shape = defaultShape();

    // Nothing is usable until a result has been taken.
    EXPECT_FALSE (envelope.isUsable());
    EXPECT_TRUE (envelope.update (shape, 1000));
    EXPECT_FALSE (envelope.isRenderingInBackground());
    // The first render runs before update() returns, so a result is pending at once with no
    // background thread.
    EXPECT_TRUE (envelope.hasPendingResult());

    // The reader sees the curve once it takes it.
    EXPECT_FALSE (envelope.isUsable());
    ASSERT_TRUE (envelope.takeResult());
    EXPECT_TRUE (envelope.isUsable());
    EXPECT_EQ (frontCurve (envelope), render (defaultShape(), 1000));

    // update() sets the present flag in every record of the caller's shape.
    for (int k = 0; k < kNumRecords; ++k)
        EXPECT_EQ (shape[(size_t) index (k, kPresent)], 1.0) << "record " << k;
}

TEST (SplineEnvelope, ModulationAmountsDoNotRenderButAModeDoes)
{
    EngineRates rates;
    SplineEnvelope envelope (rates);
    auto shape = defaultShape();

    ASSERT_TRUE (envelope.update (shape, 1000));
    ASSERT_TRUE (envelope.takeResult());
    const auto first = frontCurve (envelope);

    // The same shape at the same length needs no render, so update() returns false.
    EXPECT_FALSE (envelope.update (shape, 1000));

    // Modulation amounts are not part of what triggers a render, unlike the mode set below.
    shape[(size_t) index (1, kPointModulation + kModAmount)] = 0.3;
    shape[(size_t) index (2, kCp2Modulation + kModAmount)] = 0.7;
    EXPECT_FALSE (envelope.update (shape, 1000));
    EXPECT_FALSE (envelope.isRenderingInBackground());

    shape[(size_t) index (1, kCp1Modulation + kModMode)] = encodeInt (1);
    EXPECT_TRUE (envelope.update (shape, 1000));
    ASSERT_TRUE (waitFor ([&] { return ! envelope.isRenderingInBackground(); }));
    ASSERT_TRUE (envelope.takeResult());
    // The mode change renders again, yet the curve comes out the same, since the mode alone does
    // not shape the drawn curve.
    EXPECT_EQ (frontCurve (envelope), first);
}

TEST (SplineEnvelope, EditsReachTheReaderOnlyWhenItTakesThem)
{
    EngineRates rates;
    SplineEnvelope envelope (rates);
    auto shape = defaultShape();

    ASSERT_TRUE (envelope.update (shape, 1000));
    ASSERT_TRUE (envelope.takeResult());
    const auto before = frontCurve (envelope);

    shape = makeShape ({ { PointType::kStart, 0.0, 0.0 }, { PointType::kLinear, 1.0, 1.0 } });
    // This second update renders in the background; until takeResult(), the reader keeps the old
    // curve even though the new one is ready.
    ASSERT_TRUE (envelope.update (shape, 600));
    ASSERT_TRUE (waitFor ([&] { return envelope.hasPendingResult(); }));

    EXPECT_EQ (frontCurve (envelope), before);
    ASSERT_TRUE (envelope.takeResult());
    EXPECT_EQ (frontCurve (envelope), render (shape, 600));
    // Once taken, nothing is pending, so a second take returns false.
    EXPECT_FALSE (envelope.takeResult());
}

TEST (SplineEnvelope, LengthChangeDuringABackgroundRenderRendersAgainAfterAPause)
{
    EngineRates rates;
    SplineEnvelope envelope (rates);
    auto shape = defaultShape();

    ASSERT_TRUE (envelope.update (shape, 1000));
    ASSERT_TRUE (envelope.takeResult());

    {
        // Holding the process-wide render lock keeps the background render of 2000 waiting.
        const juce::ScopedLock gl (SplineEnvelope::globalThreadLock());
        ASSERT_TRUE (envelope.update (shape, 2000));
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        EXPECT_TRUE (envelope.isRenderingInBackground());
        // A new length while the 2000 render is waiting is accepted, and repeating it is not,
        // because it is already queued.
        EXPECT_TRUE (envelope.update (shape, 3000));
        EXPECT_FALSE (envelope.update (shape, 3000));
    }

    using Clock = std::chrono::steady_clock;
    // The 2000-sample result arrives first; the 3000-sample one follows after the envelope's
    // pause, with 10 ms of slack for timing.
    ASSERT_TRUE (waitFor ([&] { return envelope.takeResult(); }));
    const auto firstTaken = Clock::now();
    EXPECT_EQ (envelope.curveLength(), 2000);

    ASSERT_TRUE (waitFor ([&] { return envelope.takeResult(); }));
    const auto secondTaken = Clock::now();
    EXPECT_EQ (envelope.curveLength(), 3000);
    EXPECT_EQ (frontCurve (envelope), render (shape, 3000));
    EXPECT_GE (std::chrono::duration_cast<std::chrono::milliseconds> (secondTaken - firstTaken).count(),
               SplineEnvelope::kRenderAgainPauseMs - 10);

    // After both renders, the thread is idle and nothing is left to take.
    ASSERT_TRUE (waitFor ([&] { return ! envelope.isRenderingInBackground(); }));
    EXPECT_FALSE (envelope.hasPendingResult());
}

TEST (SplineEnvelope, SampleRateChangeRendersAgain)
{
    EngineRates rates;
    SplineEnvelope envelope (rates);
    auto shape = defaultShape();

    ASSERT_TRUE (envelope.update (shape, 1000));
    ASSERT_TRUE (envelope.takeResult());
    EXPECT_FALSE (envelope.update (shape, 1000));

    // The envelope reads the sample rate from the shared EngineRates, so changing it makes an
    // unchanged shape and length render again, once.
    rates.setSampleRate (48000.0);
    EXPECT_TRUE (envelope.update (shape, 1000));
    ASSERT_TRUE (waitFor ([&] { return envelope.hasPendingResult(); }));
    EXPECT_FALSE (envelope.update (shape, 1000));
}

TEST (SplineEnvelope, DestroyedWhileRenderingJoinsItsThread)
{
    EngineRates rates;
    auto shape = defaultShape();

    // Each envelope is destroyed while a kMaxLength render is queued or running. Finishing the
    // loop without a hang or crash is the check.
    for (int i = 0; i < 20; ++i)
    {
        SplineEnvelope envelope (rates);
        ASSERT_TRUE (envelope.update (shape, 1000));
        EXPECT_TRUE (envelope.update (shape, SplineEnvelope::kMaxLength));
        // The length differs on each pass, so each update asks for a render.
        EXPECT_TRUE (envelope.update (shape, SplineEnvelope::kMaxLength - 1 - i));
    }
}
