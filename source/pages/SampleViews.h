#pragma once

#include "editor/Colorable.h"

#include <functional>
#include <vector>

class VorlaPulsorAudioProcessor;

/**
    The loaded sample of a sample-player slot as a waveform line, with its length in the
    corner, or "Please load a sample" while the slot has none. The sample is immutable once
    loaded, so reading it never waits; the line is computed again after refresh(). Message thread.
*/
class SamplePlayerWaveShower : public Colorable
{
public:
    SamplePlayerWaveShower (VorlaPulsorAudioProcessor& processor, int slotIndex, const juce::String& name);
    ~SamplePlayerWaveShower() override;

    /** Stops all drawing (the slot is about to change type). */
    void setDisabled (bool shouldBeDisabled);
    bool isDisabled() const noexcept { return disabled; }

    /** The sample may have changed: read it again before the next paint. */
    void refresh();

    /** Where messages for the user go (the page's read-out); may be empty. */
    std::function<void (const juce::String&)> onMessage;

    const std::vector<float>& getColumns() const noexcept { return columns; }
    const juce::String& getDurationText() const noexcept { return duration; }
    bool hasPicture() const noexcept { return picture; }

    void paint (juce::Graphics&) override;

private:
    void update();

    VorlaPulsorAudioProcessor& processor;
    const int slotIndex;
    bool disabled = false, stale = true, picture = false;
    std::vector<float> columns;
    juce::String duration;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePlayerWaveShower)
};

/**
    A short bright trail at the play position of the slot's sounding note, drawn over the
    waveform: where a sample-player or Morpha slot is in its note, from the left edge (start)
    to the right (end). Polls the slot every 33 ms and repaints only while something moves.
    Message thread.
*/
class SamplePositionShower : public Colorable,
                             private juce::Timer
{
public:
    static constexpr int kFrameMs = 33;
    static constexpr float kTrailWidth = 5.0f;

    SamplePositionShower (VorlaPulsorAudioProcessor& processor, int slotIndex);
    ~SamplePositionShower() override;

    void setDisabled (bool shouldBeDisabled);

    /** The position shown: played part of the note 0..1, or −1 for none. */
    float getShownPosition() const noexcept { return shown; }

    /** Reads the slot's position now (what the timer does). */
    void poll();

    void paint (juce::Graphics&) override;

private:
    void timerCallback() override { poll(); }

    VorlaPulsorAudioProcessor& processor;
    const int slotIndex;
    bool disabled = false;
    float shown = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SamplePositionShower)
};
