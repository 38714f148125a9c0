#pragma once

#include "SlotCounts.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/**
    The step sequencer's patterns and settings: twelve patterns of sixteen steps for the ten user
    slots, each step of each slot a trig byte and an open byte. Edited on the message thread,
    read by the audio thread; every field is a single atomic value.
*/
class SequencerSettings
{
public:
    static constexpr int kNumPatterns = 12;
    static constexpr int kStepsPerPattern = 16;
    static constexpr int kNumSteps = kNumPatterns * kStepsPerPattern * kNumUserSlots; // 1920

    /** One pattern as the editor copies it: entry step · 10 + slot holds the trig byte low and
        the open byte high. */
    using PatternSteps = std::array<std::uint16_t, kStepsPerPattern * kNumUserSlots>;

    static constexpr int stepIndex (int pattern, int step, int slot) noexcept
    {
        return (pattern * kStepsPerPattern + step) * kNumUserSlots + slot;
    }

    static constexpr bool isValidStepIndex (int k) noexcept { return k >= 0 && k < kNumSteps; }

    bool trig (int k) const noexcept { return trigs[(size_t) k].load (std::memory_order_relaxed) != 0; }
    bool open (int k) const noexcept { return opens[(size_t) k].load (std::memory_order_relaxed) != 0; }
    void setTrig (int k, bool on) noexcept { trigs[(size_t) k].store (on ? 1 : 0, std::memory_order_relaxed); }
    void setOpen (int k, bool on) noexcept { opens[(size_t) k].store (on ? 1 : 0, std::memory_order_relaxed); }

    void clearPatterns() noexcept
    {
        for (int k = 0; k < kNumSteps; ++k)
        {
            setTrig (k, false);
            setOpen (k, false);
        }
    }

    std::atomic<bool> sequencerMode { false };
    std::atomic<int> sequencerType { 0 }; // 0 one shot, 1 loop
    std::atomic<float> sequencerShuffle { 0.0f };
    std::atomic<bool> autoplay { false };
    std::array<std::atomic<float>, kNumEngineSlots> extraChance {};
    std::array<std::atomic<float>, kNumEngineSlots> skipChance {};

private:
    std::array<std::atomic<uint8_t>, kNumSteps> trigs {};
    std::array<std::atomic<uint8_t>, kNumSteps> opens {};
};
