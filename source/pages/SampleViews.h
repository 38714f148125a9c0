#pragma once

#include "WaveShowers.h"
#include "editor/Colorable.h"

class VorlaPulsorAudioProcessor;

/**
    The loaded sample of a sample-player slot as a waveform line, with its length in the
    corner, or "Please load a sample" while the slot has none (the path of a missing one, for a
    sample a project names that is not here); "Save to WAV" writes the loaded
    sample. The sample is immutable once loaded, so reading it never waits. Message thread.
*/
class SamplePlayerWaveShower : public MainWaveShower
{
public:
    SamplePlayerWaveShower (VorlaPulsorAudioProcessor& processor, int slotIndex, const juce::String& name);

protected:
    ReadResult readWave (WaveData& data) override;
    juce::String emptyText() const override;

    /** Bottom right: the envelope drawn over the view starts and ends at the top. */
    juce::Rectangle<int> durationArea() const override;

private:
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
