#pragma once

#include "editor/Colorable.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DrumSlot;
class GranularBuffer;
class MultiChoice;
class VorlaPulsorAudioProcessor;

/**
    The drawing the waveform views share, as plain functions: the columns of a waveform line,
    its path, and the look (fixed colours: a waveform reads the same in every scheme).
*/
namespace WaveDrawing
{
constexpr juce::uint32 kBackground = 0x64646464;
constexpr juce::uint32 kGlow = 0x40dcf0ff;
constexpr juce::uint32 kThumpGlow = 0x30dcf0ff;
constexpr juce::uint32 kLine = 0xffdcf0ff;
constexpr juce::uint32 kText = 0x80dcf0ff;
constexpr float kGlowThickness = 2.5f;

/** One value per pixel column of width (at least 1): the mean of w consecutive samples from
    int(i·n/width), w = n/width rounded (at least 1), cut at the end of the data. No samples
    give a flat line. */
std::vector<float> columnMeans (const float* samples, int numSamples, int width);

/** The columns as a line through area: value v at area's vertical centre − v·height/2 … the
    line of a waveform view, y growing downwards as on screen. */
juce::Path linePath (const std::vector<float>& columns, juce::Rectangle<float> area);

/** The background, the 1 px black border. */
void drawFrame (juce::Graphics&, juce::Rectangle<float> area);

/** The line stroked twice: the glow, then the 1 px line. */
void strokeLine (juce::Graphics&, const juce::Path& line, juce::Colour glow);

/** "350ms": a length in whole milliseconds. */
juce::String durationText (int numSamples, double rate);
} // namespace WaveDrawing

//==============================================================================
/**
    A view of a slot's rendered sound as a waveform line, with its length in the corner and a
    right-click menu to "Save to WAV". This class shows a kick slot's rendered kick; the sample
    page's view derives from it and reads its own data (readWave, emptyText, durationArea).

    Painting never waits: the data is copied under a try-lock when it changed (event 1011, or
    refresh()), and while the lock is busy the view keeps its last picture and tries again a
    moment later. Export copies the samples the same way and writes them to a temporary file
    beside the target, which replaces the target only once written; it asks before overwriting.
    Message thread.
*/
class MainWaveShower : public Colorable,
                       private juce::Timer
{
public:
    /** What readWave found. */
    enum class ReadResult
    {
        busy,    // the data is being changed: keep the last picture, try again soon
        nothing, // there is nothing to show (no render yet, the slot is another type)
        ready
    };

    struct WaveData
    {
        juce::AudioBuffer<float> samples; // every channel, exactly the valid length
        double rate = 0.0;
        bool finished = true; // no newer version is on its way
    };

    static constexpr int kRetryMs = 40;

    MainWaveShower (VorlaPulsorAudioProcessor& processor, int slotIndex, const juce::String& name);
    ~MainWaveShower() override;

    /** Stops all drawing and exporting (the slot is about to change type). */
    void setDisabled (bool shouldBeDisabled);
    bool isDisabled() const noexcept { return disabled; }

    /** The data changed: re-read it before the next paint. */
    void refresh();

    /** Where messages for the user go (the page's read-out); may be empty. */
    std::function<void (const juce::String&)> onMessage;

    /** Opens the save dialog ("save as wav file", "*.wav") in the last folder saved to, after
        checking that there is a finished render to save. */
    void saveToWav();

    /** Writes the finished render to file (what the dialog does once a file is chosen);
        returns what happened, also told through onMessage. */
    juce::Result exportTo (const juce::File& file);

    /** What the view shows now: the columns of its line and its length text. */
    const std::vector<float>& getColumns() const noexcept { return columns; }
    const juce::String& getDurationText() const noexcept { return duration; }
    bool hasPicture() const noexcept { return picture; }

    /** The folder the last export went to (remembered while the plug-in is loaded). */
    static juce::File& lastSaveFolder();

    void paint (juce::Graphics&) override;
    void resized() override { refresh(); }
    void mouseDown (const juce::MouseEvent&) override;
    void onEvent (int id, int value) override;

protected:
    /** Copies the data to show and export, without waiting. */
    virtual ReadResult readWave (WaveData& data);

    /** Drawn when there is nothing to show; empty: the view draws nothing at all. */
    virtual juce::String emptyText() const { return {}; }

    /** Where the length text goes. */
    virtual juce::Rectangle<int> durationArea() const;

    VorlaPulsorAudioProcessor& getProcessor() const noexcept { return processor; }
    int getSlotIndex() const noexcept { return slotIndex; }

private:
    void timerCallback() override;
    void update();
    void say (const juce::String& text);

    VorlaPulsorAudioProcessor& processor;
    const int slotIndex;
    bool disabled = false;
    bool stale = true;
    bool picture = false;
    std::vector<float> columns;
    juce::String duration;
    std::unique_ptr<juce::FileChooser> saveChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWaveShower)
};

//==============================================================================
/**
    A small view of a slot's stored transient: the kick's thump over the span it plays
    ("thump length"), fading out to the right as it is heard. A right click opens the page's
    sample chooser's list. GrainWaveShower shows a grain texture the same way.

    The view polls its data a few times a second and repaints only when the picture changed;
    the data is read without waiting (a try-lock or a lock-free copy), and a busy source keeps
    the last picture. Message thread.
*/
class ThumpWaveShower : public Colorable,
                        private juce::Timer
{
public:
    static constexpr int kPollMs = 250;
    static constexpr double kReferenceRate = 44100.0;

    ThumpWaveShower (VorlaPulsorAudioProcessor& processor, int slotIndex, const juce::String& name, bool fade = true);
    ~ThumpWaveShower() override;

    /** The chooser whose list a right click opens; may be null. */
    void setChooser (MultiChoice* chooser);

    void setDisabled (bool shouldBeDisabled);
    bool isDisabled() const noexcept { return disabled; }

    /** Reads the data again now (a new sample was chosen, the span changed). */
    void refresh();

    /** The samples the span covers, from a source of numSamples at 44.1 kHz: (0.001 + 0.07·p)
        seconds for the slot's parameter 10, within the data and at least one sample. */
    static int spanSamples (double thumpLength, int numSamples) noexcept;

    /** The shown line's columns (after the fade). */
    const std::vector<float>& getColumns() const noexcept { return columns; }
    bool hasPicture() const noexcept { return picture; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

protected:
    /** Copies what to draw: the samples of the span, without waiting. Empty: nothing to show;
        nullopt: the source is busy. */
    virtual std::optional<std::vector<float>> readSpan();

    VorlaPulsorAudioProcessor& getProcessor() const noexcept { return processor; }
    int getSlotIndex() const noexcept { return slotIndex; }

private:
    void timerCallback() override { update(); }
    void update();

    VorlaPulsorAudioProcessor& processor;
    const int slotIndex;
    const bool fade;
    bool disabled = false;
    bool picture = false;
    std::vector<float> columns;
    juce::Component::SafePointer<MultiChoice> chooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThumpWaveShower)
};

/** The grain texture a slot's voices play (a snare's first, a hi-hat's or cymbal's only one),
    while the slot is of drumType; null otherwise. Message thread. */
GranularBuffer* grainBufferOf (DrumSlot& slot, int drumType);

/**
    The grain texture of a snare, hi-hat or cymbal slot: the start of the texture the voices
    play, without the fade; nothing while the slot is of another type than the page's.
    Message thread.
*/
class GrainWaveShower : public ThumpWaveShower
{
public:
    /** A few milliseconds from where the voices start reading: a grain texture is dense and
        bright, and a longer span would average it to a flat line. */
    static constexpr int kFirstSample = 256;
    static constexpr int kSpan = 240;

    GrainWaveShower (VorlaPulsorAudioProcessor& processor, int slotIndex, int drumType, const juce::String& name);

protected:
    std::optional<std::vector<float>> readSpan() override;

private:
    const int drumType;
};
