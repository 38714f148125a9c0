#pragma once

#include "voices/SlotContents.h"
#include "voices/grain/GranularBuffer.h"

#include <memory>
#include <vector>

/**
    What a snare slot holds: three snare voices, each on its own grain texture. The three
    textures follow each other's source, so a sample picked for one reaches all.
*/
class SnareSlotContents : public SlotContents
{
public:
    SnareSlotContents();

    /** The voices' grain textures, in voice order; the first is the one the state names. */
    const std::vector<std::shared_ptr<GranularBuffer>>& getGrainBuffers() const noexcept { return grainBuffers; }
    GranularBuffer* getFirstGrainBuffer() const noexcept
    {
        return grainBuffers.empty() ? nullptr : grainBuffers.front().get();
    }

    /** The voices' defaults (which select the default grain source), then builds a texture that
        is still waiting for its construction source. Message thread. */
    void initDefaultParameters() override;

    /** Unlinks and drops the grain textures. Message thread. */
    void release() override;

    /** The name of the first texture's grain source; the others follow it. Host's main thread. */
    void saveState (SlotStateWriter& state) const override;

    /** Selects the saved grain source; a missing name selects the first there is. Host's main
        thread. */
    void loadState (SlotStateReader& state) override;

private:
    friend std::unique_ptr<SlotContents> buildSnareSlot (const SlotBuildContext&);
    std::vector<std::shared_ptr<GranularBuffer>> grainBuffers;
};

/** A snare slot: three grain textures linked to each other and three snare voices named
    "snare". Message thread; builds textures. */
std::unique_ptr<SlotContents> buildSnareSlot (const SlotBuildContext& context);
