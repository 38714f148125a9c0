#pragma once

#include "SplineEnvelope.h"
#include "SplineShape.h"

#include <juce_core/juce_core.h>

/**
    A drawn shape that several threads use: the shape editor and the state reader write it, the
    state writer and the curve builders read it. Every access copies the whole shape under a
    short lock of its own, so nobody sees half an edit; the audio thread never takes it (voices
    play rendered curves, never the shape).

    Threads: any but the audio thread.
*/
class SharedSplineShape
{
public:
    /** Starts as the default shape. */
    SharedSplineShape();

    SplineShape get() const;
    void set (const SplineShape& shape);

    /** Updates envelope from the shape for n samples (see SplineEnvelope::update) and keeps what
        the envelope made of it (the default shape for an unusable one, every record marked
        present), unless the shape was replaced meanwhile. Returns whether a render started.
        Message thread. */
    bool updateEnvelope (SplineEnvelope& envelope, int n);

private:
    mutable juce::CriticalSection lock;
    SplineShape shape {};
    juce::uint64 version = 0; // counts set()s, to tell a shape replaced during an update

    JUCE_DECLARE_NON_COPYABLE (SharedSplineShape)
};
