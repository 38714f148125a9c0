/*
 * Feeds the sample-player waveform view from the slot's loaded sample and draws a moving trail at
 * the play position. readWave copies the slot's raw sample into the view's wave data, and
 * emptyText names the path of a missing sample. SamplePositionShower polls the engine slot on a
 * timer, turns its position into 0..1 or -1, and repaints only when that value changes. Disabling
 * it stops the timer and clears the shown position.
 */
#include "SampleViews.h"

#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleSlot.h"

#include <cmath>

namespace
{
const juce::Colour kTrailStart (0x00646464);
const juce::Colour kTrailEnd (0xFFFAFAFA);
constexpr int kDurationWidth = 100;
} // namespace

//==============================================================================
SamplePlayerWaveShower::SamplePlayerWaveShower (VorlaPulsorAudioProcessor& p, int slot, const juce::String& name)
    : MainWaveShower (p, slot, name)
{
}

MainWaveShower::ReadResult SamplePlayerWaveShower::readWave (WaveData& data)
{
    auto* slot = getProcessor().getEngine().getSlot (getSlotIndex()).getContentsAs<SampleSlot>();
    const auto raw = slot != nullptr ? slot->getRawSample() : nullptr;

    // A slot of another type gives a null SampleSlot, so it lands here too, as does a sample with
    // no length.
    if (raw == nullptr || raw->length <= 0)
        return ReadResult::nothing;

    // The copy takes the smaller of the declared length and the buffer's size, so it never reads
    // past the buffer; e.g. length 48000 with a 44100-sample buffer copies 44100.
    const auto length = std::min (raw->length, raw->buffer.getNumSamples());
    data.samples.setSize (raw->buffer.getNumChannels(), length);

    for (int channel = 0; channel < data.samples.getNumChannels(); ++channel)
        data.samples.copyFrom (channel, 0, raw->buffer, channel, 0, length);

    data.rate = raw->rate;
    data.finished = true;
    return ReadResult::ready;
}

juce::String SamplePlayerWaveShower::emptyText() const
{
    auto* slot = getProcessor().getEngine().getSlot (getSlotIndex()).getContentsAs<SampleSlot>();

    // Only a slot that reports its sample missing shows a path; every other empty case falls
    // through to the prompt.
    if (slot != nullptr && slot->isMissing())
        return "missing: " + slot->getSamplePath();

    return "Please load a sample";
}

juce::Rectangle<int> SamplePlayerWaveShower::durationArea() const
{
    // The box is 100 by 10, its right edge 5 px from the view's right and its bottom 5 px from the
    // bottom; e.g. a 400 by 200 view gives x 295, y 185.
    return { getWidth() - kDurationWidth - 5, getHeight() - 15, kDurationWidth, 10 };
}

//==============================================================================
SamplePositionShower::SamplePositionShower (VorlaPulsorAudioProcessor& p, int slot)
    : Colorable ("SamplePositionShower", p.getAggregator()), processor (p), slotIndex (slot)
{
    // Polling starts as soon as the view exists, with no separate start call.
    startTimer (kFrameMs);
}

SamplePositionShower::~SamplePositionShower()
{
    stopListening();
    stopTimer();
}

void SamplePositionShower::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;

    if (disabled)
    {
        stopTimer();
        // With shown at -1, paint draws nothing and getShownPosition reports no position.
        shown = -1.0f;
    }

    repaint();
}

void SamplePositionShower::poll()
{
    if (disabled)
        return;

    const auto position = processor.getEngine().getSlot (slotIndex).playPosition();
    // NaN, infinite or negative positions become -1 (none) and values above 1 clamp to 1; e.g. 1.2
    // shows as 1.0, NaN as -1.
    const auto now = std::isfinite (position) && position >= 0.0f ? std::min (position, 1.0f) : -1.0f;

    // Repainting only on a change keeps an idle view from repainting every 33 ms.
    if (now != shown)
    {
        shown = now;
        repaint();
    }
}

void SamplePositionShower::paint (juce::Graphics& g)
{
    if (disabled || shown < 0.0f)
        return;

    // x is the trail's right edge and the trail extends kTrailWidth to its left; e.g. shown 0.5 on
    // a 400 px view gives x 200 and a rectangle from 195 to 200.
    const auto x = shown * (float) getWidth();
    g.setGradientFill (juce::ColourGradient (kTrailStart, x - kTrailWidth, 0.0f, kTrailEnd, x, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (x - kTrailWidth, 0.0f, kTrailWidth, (float) getHeight()));
}
