#pragma once

#include "MorphaVoice.h"
#include "voices/SlotContents.h"

/**
    A Morpha slot: the amplitude and pitch shapes and the three linked voices that play them.
    Both shapes start as the default shape, so a slot never opened in the editor sounds the same
    everywhere. The editor and the state read and write the shapes here, each access a copy
    under the shape's own lock.

    Message thread, except where noted.
*/
class MorphaSlot : public SlotContents
{
public:
    static constexpr int kNumVoices = 3;

    explicit MorphaSlot (const SlotBuildContext& context);

    /** Copies of the shapes (1024 values each). Any thread but the audio thread. */
    SplineShape getAmpShape() const { return ampShape->get(); }
    SplineShape getPitchShape() const { return pitchShape->get(); }

    /** Store a shape; the voices render it at shapesChanged() or at their scheduled updates.
        Any thread but the audio thread. */
    void setAmpShape (const SplineShape& shape) { ampShape->set (shape); }
    void setPitchShape (const SplineShape& shape) { pitchShape->set (shape); }

    /** The voice the slot's page talks to; it passes everything on to the others. */
    MorphaVoice* getLastVoice() const noexcept;
    MorphaVoice* getVoice (int i) const noexcept;

    /** Renders both shapes again in every voice (an invalid shape becomes the default one). */
    void shapesChanged();

    /** No voice renders a curve in the background. Any thread. */
    bool curvesSettled() const;

    /** Bytes held by the voices' curves. Any thread. */
    size_t curveBytes() const noexcept;

    float playPosition() const override;

    /** Both shapes, amp first. Host's main thread. */
    void saveState (SlotStateWriter& state) const override;

    /** The shapes the state holds; the voices render them again. Host's main thread. */
    void loadState (SlotStateReader& state) override;

private:
    std::shared_ptr<SharedSplineShape> ampShape, pitchShape;
    std::vector<std::shared_ptr<MorphaVoice>> morphaVoices;
};

/** The factory row of the Morpha type. Message thread; allocates. */
std::unique_ptr<SlotContents> buildMorphaSlot (const SlotBuildContext& context);
