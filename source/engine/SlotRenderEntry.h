#pragma once

#include "core/BlockLimits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

/**
    One engine slot's render target and its levels. The buffer and flags are written by the audio
    thread; the peak and gains are read by the editor's meters without a lock.
*/
struct SlotRenderEntry
{
    SlotRenderEntry() : buffer (2, kMaxBlockSamples) { buffer.clear(); }

    juce::AudioBuffer<float> buffer;
    bool rendered = false;                  // some voice rendered in the current sub-block
    std::atomic<float> peak { 0.0f };       // highest |sample| since a meter last read it
    std::atomic<bool> peakReset { false };  // set by a meter after reading: the next block starts anew
    std::atomic<float> gainL { 1.0f }, gainR { 1.0f };
    std::atomic<int> toGroup2 { 0 };        // 0 = group 1, otherwise group 2
};
