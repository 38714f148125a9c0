#pragma once

#include "voices/spline/SplineShape.h"

/** A straight shape from (0, y) to (1, y): a flat curve at level 1 − y. */
inline SplineShape flatShape (double y)
{
    using namespace SplineFormat;
    SplineShape shape {};

    for (int k = 0; k < kNumRecords; ++k)
        shape[(size_t) index (k, kType)] = encodeInt (PointType::kNone);

    for (int k = 0; k < 2; ++k)
    {
        shape[(size_t) index (k, kPresent)] = 1.0;
        shape[(size_t) index (k, kX)] = k;
        shape[(size_t) index (k, kY)] = y;
        shape[(size_t) index (k, kType)] = encodeInt (k == 0 ? PointType::kStart : PointType::kLinear);
    }

    return shape;
}
