/*
 * Holds one spline shape behind a critical section: get and set copy it whole, and updateEnvelope
 * renders from a snapshot taken under the lock and writes the envelope's adjusted copy back.
 */
#include "SharedSplineShape.h"

SharedSplineShape::SharedSplineShape()
{
    SplineFormat::writeDefault (shape);
}

SplineShape SharedSplineShape::get() const
{
    const juce::ScopedLock sl (lock);
    return shape;
}

void SharedSplineShape::set (const SplineShape& newShape)
{
    const juce::ScopedLock sl (lock);
    shape = newShape;
    ++version;
}

bool SharedSplineShape::updateEnvelope (SplineEnvelope& envelope, int n)
{
    // The envelope works on a copy, so no lock is held while it renders.
    SplineShape copy;
    juce::uint64 versionOfCopy = 0;

    {
        const juce::ScopedLock sl (lock);
        copy = shape;
        versionOfCopy = version;
    }

    const auto started = envelope.update (copy, n);
    const juce::ScopedLock sl (lock);

    // A newer set() wins over the adjusted copy.
    if (version == versionOfCopy)
        shape = copy;

    return started;
}
