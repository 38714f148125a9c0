#include "SampleViews.h"

#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/sample/SampleSlot.h"

#include <cmath>

namespace
{
const juce::Colour kBackground (0x64646464);
const juce::Colour kGlow (0x40DCF0FF);
const juce::Colour kLine (0xFFDCF0FF);
const juce::Colour kText (0x80DCF0FF);
const juce::Colour kTrailStart (0x00646464);
const juce::Colour kTrailEnd (0xFFFAFAFA);
constexpr float kGlowThickness = 2.5f;
constexpr int kDurationWidth = 100;

/** One mean per pixel column: w samples from int(i·n/width), w = n/width rounded. */
std::vector<float> columnMeans (const float* samples, int n, int width)
{
    std::vector<float> columns ((size_t) std::max (1, width), 0.0f);

    if (samples == nullptr || n <= 0)
        return columns;

    const auto perColumn = (double) n / (double) columns.size();
    const auto window = std::max (1, (int) std::lround (perColumn));

    for (size_t i = 0; i < columns.size(); ++i)
    {
        const auto start = std::min (n - 1, (int) ((double) i * perColumn));
        const auto end = std::min (n, start + window);
        double sum = 0.0;

        for (int k = start; k < end; ++k)
            sum += samples[k];

        columns[i] = (float) (sum / (end - start));
    }

    return columns;
}
} // namespace

//==============================================================================
SamplePlayerWaveShower::SamplePlayerWaveShower (VorlaPulsorAudioProcessor& p, int slot, const juce::String& name)
    : Colorable ("MainWaveShower" + name, p.getAggregator()), processor (p), slotIndex (slot)
{
}

SamplePlayerWaveShower::~SamplePlayerWaveShower()
{
    stopListening();
}

void SamplePlayerWaveShower::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;
    repaint();
}

void SamplePlayerWaveShower::refresh()
{
    stale = true;
    repaint();
}

void SamplePlayerWaveShower::update()
{
    stale = false;
    picture = false;
    columns.clear();
    duration.clear();

    auto* slot = processor.getEngine().getSlot (slotIndex).getContentsAs<SampleSlot>();
    const auto raw = slot != nullptr ? slot->getRawSample() : nullptr;

    if (raw == nullptr || raw->length <= 0)
        return;

    columns = columnMeans (raw->buffer.getReadPointer (0), raw->length, getWidth());
    duration = juce::String ((int) ((double) raw->length * 1000.0 / raw->rate)) + "ms";
    picture = true;
}

void SamplePlayerWaveShower::paint (juce::Graphics& g)
{
    if (disabled)
        return;

    if (stale || columns.size() != (size_t) std::max (1, getWidth()))
        update();

    const auto area = getLocalBounds().toFloat();
    g.setColour (kBackground);
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    g.drawRect (area, 1.0f);

    if (! picture)
    {
        g.setFont (12.0f);
        g.drawText ("Please load a sample", getLocalBounds(), juce::Justification::centred, false);
        return;
    }

    juce::Path line;
    const auto middle = area.getCentreY(), half = area.getHeight() * 0.5f;

    for (size_t i = 0; i < columns.size(); ++i)
    {
        const juce::Point<float> p ((float) i, middle - juce::jlimit (-1.0f, 1.0f, columns[i]) * half);

        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }

    g.setColour (kGlow);
    g.strokePath (line, juce::PathStrokeType (kGlowThickness));
    g.setColour (kLine);
    g.strokePath (line, juce::PathStrokeType (1.0f));

    g.setColour (kText);
    g.setFont (10.0f);
    // Bottom right: the envelope drawn over the view starts and ends at the top.
    g.drawText (duration, juce::Rectangle<int> (getWidth() - kDurationWidth - 5, getHeight() - 15, kDurationWidth, 10),
                juce::Justification::centredRight, false);
}

//==============================================================================
SamplePositionShower::SamplePositionShower (VorlaPulsorAudioProcessor& p, int slot)
    : Colorable ("SamplePositionShower", p.getAggregator()), processor (p), slotIndex (slot)
{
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
        shown = -1.0f;
    }

    repaint();
}

void SamplePositionShower::poll()
{
    if (disabled)
        return;

    const auto position = processor.getEngine().getSlot (slotIndex).playPosition();
    const auto now = std::isfinite (position) && position >= 0.0f ? std::min (position, 1.0f) : -1.0f;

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

    const auto x = shown * (float) getWidth();
    g.setGradientFill (juce::ColourGradient (kTrailStart, x - kTrailWidth, 0.0f, kTrailEnd, x, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (x - kTrailWidth, 0.0f, kTrailWidth, (float) getHeight()));
}
