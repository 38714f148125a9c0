#include "SplineRenderer.h"

#include <algorithm>

namespace
{
using namespace SplineFormat;

/** Steps of the curve sampler per sample width: finer for the quadratic's flatter x curve. */
constexpr float kQuadraticStepsPerSample = 15.0f;
constexpr float kCubicStepsPerSample = 12.0f;

/** A segment's view of the destination: samples from its first one on, clipped to the curve. */
struct SegmentWriter
{
    float* destination;
    int curveLength;
    int first;

    void put (int k, float v) const noexcept
    {
        const auto i = first + k;

        if (i >= 0 && i < curveLength)
            destination[i] = v;
    }
};

void renderLinear (const SplineRecord& p, const SplineRecord& q, int count, const SegmentWriter& out) noexcept
{
    const auto n = std::max (count, 1);
    const auto nf = static_cast<float> (n);

    for (int j = 0; j < n; ++j)
    {
        const auto f = static_cast<float> (j) / nf;
        out.put (j, (1.0f - f) * p.y + f * q.y);
    }
}

/** Walks the segment's parameter from its start to its end in steps much finer than a sample and
    writes the level each time the x curve has advanced by one sample width; a steep stretch of
    the x curve writes a level twice. */
template <typename XOfS, typename YOfS>
void sampleCurve (int count, float stepsPerSample, XOfS xOf, YOfS yOf, const SegmentWriter& out) noexcept
{
    const auto n = std::max (count, 1);
    const auto w = 1.0f / static_cast<float> (n + 1);
    const auto dt = w / stepsPerSample;

    float t = 1.0f, carry = 0.000001f, sum = 0.0f, last = 0.0f;
    int k = 0;

    while (t >= 0.0f)
    {
        const auto s = 1.0f - t;
        const auto v = xOf (s) - sum;

        if (v > w)
        {
            sum += v;
            carry += v - w;
            last = yOf (s);
            out.put (k++, last);

            if (carry >= w)
            {
                out.put (k++, last);
                carry -= w;
            }
        }

        const auto next = t - dt;

        if (next == t) // a step below the float resolution would never end
            break;

        t = next;
    }

    if (k < n)
        out.put (k, last);
}

void renderQuadratic (const SplineRecord& p, const SplineRecord& q, int count, const SegmentWriter& out) noexcept
{
    const auto r = (q.cp1x - p.x) / (q.x - p.x);

    sampleCurve (
        count,
        kQuadraticStepsPerSample,
        [r] (float s) { return 2.0f * r * s * (1.0f - s) + s * s; },
        [&] (float s)
        {
            const auto u = 1.0f - s;
            return u * u * p.y + 2.0f * s * u * q.cp1y + s * s * q.y;
        },
        out);
}

void renderCubic (const SplineRecord& p, const SplineRecord& q, int count, const SegmentWriter& out) noexcept
{
    const auto width = q.x - p.x;
    const auto r1 = (q.cp1x - p.x) / width;
    const auto r2 = (q.cp2x - q.cp1x) / width; // measured from the first control point

    sampleCurve (
        count,
        kCubicStepsPerSample,
        [r1, r2] (float s)
        {
            const auto u = 1.0f - s;
            return 3.0f * r1 * s * u * u + 3.0f * r2 * s * s * u + s * s * s;
        },
        [&] (float s)
        {
            const auto u = 1.0f - s;
            return u * u * u * p.y + 3.0f * s * u * u * q.cp1y + 3.0f * s * s * u * q.cp2y + s * s * s * q.y;
        },
        out);
}
} // namespace

namespace SplineRenderer
{
int render (const SplineRecordTable& records, int n, float* destination) noexcept
{
    if (n <= 0 || destination == nullptr)
        return 0;

    const auto nf = static_cast<float> (n);
    int produced = 0;

    for (size_t i = 1; i < records.size(); ++i)
    {
        const auto& p = records[i - 1];
        const auto& q = records[i];

        if (q.type != PointType::kLinear && q.type != PointType::kQuadratic && q.type != PointType::kCubic)
            break;

        // Truncated as the curve has always been; a span outside the curve (only a broken shape
        // has one) draws nothing.
        const auto span = (q.x - p.x) * nf;
        const auto count = span >= -nf && span <= nf ? static_cast<int> (span) : 0;
        const SegmentWriter out { destination, n, produced };

        if (q.type == PointType::kLinear)
            renderLinear (p, q, count, out);
        else if (q.type == PointType::kQuadratic)
            renderQuadratic (p, q, count, out);
        else
            renderCubic (p, q, count, out);

        produced += count;
    }

    for (int i = 0; i < n; ++i)
        destination[i] = 1.0f - destination[i];

    if (produced > 0 && produced < n)
        std::fill (destination + produced, destination + n, destination[produced - 1]);

    return produced;
}
} // namespace SplineRenderer
