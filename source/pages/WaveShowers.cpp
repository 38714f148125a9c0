/*
 * Implements the waveform views. Shared helpers reduce samples to one mean per pixel column and
 * stroke them as a glowing line. MainWaveShower reads a kick slot's rendered buffer through a
 * try-lock snapshot only when it has been marked stale, re-arms a short one-shot timer while the
 * lock is busy, and exports the same snapshot through WavExport from a right-click menu and file
 * chooser. ThumpWaveShower polls its slot's stored thump on a timer, cuts it to the span the thump
 * length parameter sets, optionally fades it, and repaints only when the picture changed.
 * GrainWaveShower overrides the read to take a fixed window of a grain texture.
 */
#include "WaveShowers.h"

#include "WavExport.h"
#include "editor/MultiChoice.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/hihat/HiHatSlot.h"
#include "voices/kick/KickSlot.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/snare/SnareSlot.h"

#include <cmath>

namespace WaveDrawing
{
// Example: 1000 samples over 300 columns give perColumn 3.33 and window 3; column 299 starts at
// int(996.7) = 996 and averages samples 996 to 998. With more columns than samples, say 10 over
// 40, window becomes 1 and groups of four neighbouring columns repeat the same sample.
std::vector<float> columnMeans (const float* samples, int numSamples, int width)
{
    width = std::max (1, width);
    std::vector<float> columns ((size_t) width, 0.0f);

    if (samples == nullptr || numSamples <= 0)
        return columns;

    const auto perColumn = (double) numSamples / (double) width;
    const auto window = std::max (1, (int) std::lround (perColumn));

    for (int i = 0; i < width; ++i)
    {
        // Clamping start to numSamples - 1 keeps end - start at least 1, so the mean below never
        // divides by zero; windows near the end are simply cut short.
        const auto start = std::min (numSamples - 1, (int) (i * perColumn));
        const auto end = std::min (numSamples, start + window);
        double sum = 0.0;

        for (int k = start; k < end; ++k)
            sum += samples[k];

        columns[(size_t) i] = (float) (sum / (double) (end - start));
    }

    return columns;
}

// One point per column, one pixel apart from the area's left edge, so fewer columns than the area
// is wide draw only its left part. For an area 100 high from y 0, v = 0.5 lands at y 25.
juce::Path linePath (const std::vector<float>& columns, juce::Rectangle<float> area)
{
    juce::Path line;
    const auto middle = area.getCentreY();
    const auto halfHeight = area.getHeight() * 0.5f;

    for (size_t i = 0; i < columns.size(); ++i)
    {
        // A wild value (a corrupt sample) stays inside the view.
        const auto v = juce::jlimit (-1.0f, 1.0f, std::isfinite (columns[i]) ? columns[i] : 0.0f);
        const juce::Point<float> p (area.getX() + (float) i, middle - v * halfHeight);

        // An empty columns vector yields an empty path.
        if (i == 0)
            line.startNewSubPath (p);
        else
            line.lineTo (p);
    }

    return line;
}

void drawFrame (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (kBackground));
    g.fillRect (area);
    g.setColour (juce::Colours::black);
    g.drawRect (area, 1.0f);
}

// The wide translucent glow goes first so the opaque 1 px line is drawn on top of it.
void strokeLine (juce::Graphics& g, const juce::Path& line, juce::Colour glow)
{
    g.setColour (glow);
    g.strokePath (line, juce::PathStrokeType (kGlowThickness));
    g.setColour (juce::Colour (kLine));
    g.strokePath (line, juce::PathStrokeType (1.0f));
}

// Truncates toward zero: 15435 samples at 44100 Hz give "350ms". A rate of zero or less gives an
// empty string instead of dividing by it.
juce::String durationText (int numSamples, double rate)
{
    return rate > 0.0 ? juce::String ((int) ((double) numSamples * 1000.0 / rate)) + "ms" : juce::String();
}
} // namespace WaveDrawing

//==============================================================================
MainWaveShower::MainWaveShower (VorlaPulsorAudioProcessor& p, int slot, const juce::String& name)
    : Colorable ("MainWaveShower" + name, p.getAggregator()), processor (p), slotIndex (slot)
{
    subscribeTo (EventIds::kKickWaveChanged);
}

MainWaveShower::~MainWaveShower()
{
    stopListening();
    // Stops a pending retry so it cannot fire into a view being destroyed.
    stopTimer();
}

juce::File& MainWaveShower::lastSaveFolder()
{
    // A function-local static: one folder shared by every MainWaveShower and derived view in the
    // process, empty until the first successful export.
    static juce::File folder;
    return folder;
}

void MainWaveShower::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;

    if (disabled)
    {
        stopTimer();
        // Destroying the chooser closes an open save dialog together with its pending callback, so
        // a disabled view cannot export.
        saveChooser.reset();
    }

    repaint();
}

void MainWaveShower::refresh()
{
    // Reading is deferred to paint, so several refreshes before one paint cost a single read.
    stale = true;
    repaint();
}

void MainWaveShower::onEvent (int id, int value)
{
    if (id == EventIds::kKickWaveChanged)
        refresh();

    // Every event, this one included, is still passed on to Colorable.
    Colorable::onEvent (id, value);
}

// Gives nothing when the slot is not a kick or the snapshot is empty or has no positive rate, busy
// only when trySnapshot fails; on ready the snapshot's buffer is moved into data rather than
// copied again.
MainWaveShower::ReadResult MainWaveShower::readWave (WaveData& data)
{
    auto& slot = processor.getEngine().getSlot (slotIndex);
    auto* kick = slot.getType() == DrumType::kKick ? slot.getContentsAs<KickSlotContents>() : nullptr;

    if (kick == nullptr)
        return ReadResult::nothing;

    KickBuffer::Snapshot snapshot;

    if (! kick->getKickBuffer()->trySnapshot (snapshot))
        return ReadResult::busy;

    if (snapshot.samples.getNumSamples() == 0 || snapshot.rate <= 0.0f)
        return ReadResult::nothing;

    data.samples = std::move (snapshot.samples);
    data.rate = snapshot.rate;
    data.finished = snapshot.finished;
    return ReadResult::ready;
}

// A 50 by 10 pixel strip in the top right corner, 5 pixels down.
juce::Rectangle<int> MainWaveShower::durationArea() const
{
    return { getWidth() - 50, 5, 50, 10 };
}

void MainWaveShower::update()
{
    WaveData data;

    switch (readWave (data))
    {
        // Returns before touching columns or stale: the last picture stays, and the timer later
        // calls refresh to mark the view stale and repaint.
        case ReadResult::busy:
            startTimer (kRetryMs);
            return;

        case ReadResult::nothing:
            columns.clear();
            duration.clear();
            picture = false;
            break;

        case ReadResult::ready:
            // Only the first channel is drawn; export writes every channel.
            columns = WaveDrawing::columnMeans (data.samples.getReadPointer (0), data.samples.getNumSamples(), getWidth());
            duration = WaveDrawing::durationText (data.samples.getNumSamples(), data.rate);
            picture = true;
            break;
    }

    stale = false;
}

void MainWaveShower::timerCallback()
{
    // One-shot: stopping first means only another busy read in update can re-arm the timer.
    stopTimer();
    refresh();
}

void MainWaveShower::paint (juce::Graphics& g)
{
    if (disabled)
        return;

    if (stale)
        update();

    const auto area = getLocalBounds().toFloat();

    // With nothing to show and an empty emptyText, the view paints nothing at all, not even its
    // frame.
    if (! picture)
    {
        const auto text = emptyText();

        if (text.isNotEmpty())
        {
            WaveDrawing::drawFrame (g, area);
            g.setColour (juce::Colours::black);
            g.setFont (12.0f);
            g.drawText (text, getLocalBounds(), juce::Justification::centred, false);
        }

        return;
    }

    WaveDrawing::drawFrame (g, area);
    WaveDrawing::strokeLine (g, WaveDrawing::linePath (columns, area), juce::Colour (WaveDrawing::kGlow));
    g.setColour (juce::Colour (WaveDrawing::kText));
    g.setFont (10.0f);
    g.drawText (duration, durationArea(), juce::Justification::centredRight, false);
}

void MainWaveShower::mouseDown (const juce::MouseEvent& e)
{
    if (disabled || ! e.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (1, "Save to WAV");
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                        [safe = SafePointer<MainWaveShower> (this)] (int id)
                        {
                            if (safe != nullptr && id == 1)
                                safe->saveToWav();
                        });
}

void MainWaveShower::say (const juce::String& text)
{
    if (onMessage)
        onMessage (text);
}

void MainWaveShower::saveToWav()
{
    WaveData data;
    const auto found = readWave (data);

    // Checked before the dialog opens so the user is not asked for a file that cannot be written;
    // exportTo reads the data again once a file is chosen. A busy read and an unfinished render
    // both give the retry message.
    if (found != ReadResult::ready || ! data.finished)
    {
        say (found == ReadResult::nothing ? "nothing to save yet" : "still rendering - try again");
        return;
    }

    auto& folder = lastSaveFolder();
    // Falls back to the home directory when no export has succeeded yet or the remembered folder
    // no longer exists.
    const auto start = folder.isDirectory() ? folder : juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    constexpr bool useNativeDialog = false;
    saveChooser = std::make_unique<juce::FileChooser> ("save as wav file", start, "*.wav", useNativeDialog);

    constexpr auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::warnAboutOverwriting;

    // The dialog is the view's member: closing the page closes it and drops this callback.
    saveChooser->launchAsync (flags, [this] (const juce::FileChooser& chooser)
                              {
                                  const auto chosen = chooser.getResult();

                                  // A cancelled dialog gives a default File, which is skipped; any
                                  // extension the user typed is replaced with .wav.
                                  if (chosen != juce::File())
                                      exportTo (chosen.withFileExtension ("wav"));
                              });
}

juce::Result MainWaveShower::exportTo (const juce::File& file)
{
    if (disabled)
        return juce::Result::fail ("nothing to save");

    WaveData data;
    const auto found = readWave (data);
    auto result = juce::Result::ok();

    // The write covers every channel over the full snapshot length.
    if (found == ReadResult::busy || (found == ReadResult::ready && ! data.finished))
        result = juce::Result::fail ("still rendering - try again");
    else if (found == ReadResult::nothing)
        result = juce::Result::fail ("nothing to save yet");
    else
        result = WavExport::writeReplacing (data.samples, data.samples.getNumSamples(), data.rate, file);

    // The folder is remembered only after a successful write.
    if (result.wasOk())
        lastSaveFolder() = file.getParentDirectory();

    say (result.wasOk() ? "saved " + file.getFileName() : result.getErrorMessage());
    return result;
}

//==============================================================================
ThumpWaveShower::ThumpWaveShower (VorlaPulsorAudioProcessor& p, int slot, const juce::String& name, bool fadeOut)
    : Colorable (name, p.getAggregator()), processor (p), slotIndex (slot), fade (fadeOut)
{
    // Polling starts at construction, unlike MainWaveShower, which reads only when refreshed or
    // told by an event.
    startTimer (kPollMs);
}

ThumpWaveShower::~ThumpWaveShower()
{
    stopListening();
    stopTimer();
}

void ThumpWaveShower::setChooser (MultiChoice* c)
{
    chooser = c;
}

void ThumpWaveShower::setDisabled (bool shouldBeDisabled)
{
    disabled = shouldBeDisabled;

    if (disabled)
        stopTimer();

    repaint();
}

void ThumpWaveShower::refresh()
{
    update();
}

// Example: thumpLength 0.5 gives 0.001 + 0.035 = 0.036 s, 1587.6 truncated to 1587 samples, then
// capped at numSamples. NaN or infinity counts as 0, giving 0.001 s, which is 44 samples.
int ThumpWaveShower::spanSamples (double thumpLength, int numSamples) noexcept
{
    const auto seconds = 0.001 + 0.07 * (std::isfinite (thumpLength) ? juce::jlimit (0.0, 1.0, thumpLength) : 0.0);
    return juce::jlimit (1, std::max (1, numSamples), (int) (seconds * kReferenceRate));
}

std::optional<std::vector<float>> ThumpWaveShower::readSpan()
{
    auto& slot = processor.getEngine().getSlot (slotIndex);
    auto* kick = slot.getType() == DrumType::kKick ? slot.getContentsAs<KickSlotContents>() : nullptr;

    // Another slot type reads as empty rather than busy, so the picture is cleared.
    if (kick == nullptr)
        return std::vector<float>();

    std::shared_ptr<const ThumpSamples> samples;

    // nullopt is the busy signal: update keeps the last picture.
    if (! kick->getThumpPlayer()->tryGetSamples (samples))
        return std::nullopt;

    // No thump samples loaded also reads as nothing to show.
    if (samples == nullptr)
        return std::vector<float>();

    const ParameterBlock block (processor.getModel().params, slotIndex);
    const auto span = spanSamples (block[ThudraParameters::kThumpLength], samples->size());
    return std::vector<float> (samples->data(), samples->data() + span);
}

void ThumpWaveShower::update()
{
    // Nothing is read while disabled or before layout has given the view a width.
    if (disabled || getWidth() <= 0)
        return;

    const auto span = readSpan();

    if (! span.has_value())
        return; // busy: the last picture stays, the next poll tries again

    auto fresh = WaveDrawing::columnMeans (span->data(), (int) span->size(), getWidth());

    // Half-cosine fade: factor 1 at column 0, 0.5 at the middle (column 50 of 100), and near but
    // never exactly 0 at the last column, since i / size stays below 1.
    if (fade)
        for (size_t i = 0; i < fresh.size(); ++i)
            fresh[i] *= 0.5f * std::cos (juce::MathConstants<float>::pi * (float) i / (float) fresh.size()) + 0.5f;

    // picture takes its new value here while the old one is kept, so a switch between empty and
    // non-empty repaints even when both column sets are the same zeros.
    const auto hadPicture = std::exchange (picture, ! span->empty());

    if (fresh != columns || hadPicture != picture)
    {
        columns = std::move (fresh);
        repaint();
    }
}

void ThumpWaveShower::paint (juce::Graphics& g)
{
    if (disabled)
        return;

    // After a resize the columns still have the old width; the mismatch reads again at the new
    // width during paint instead of waiting for the next poll.
    if (columns.size() != (size_t) std::max (1, getWidth()))
        update();

    const auto area = getLocalBounds().toFloat();
    WaveDrawing::drawFrame (g, area);

    if (picture)
        WaveDrawing::strokeLine (g, WaveDrawing::linePath (columns, area), juce::Colour (WaveDrawing::kThumpGlow));
}

void ThumpWaveShower::mouseDown (const juce::MouseEvent& e)
{
    // A chooser never set, or since deleted (the SafePointer is then null), or one with an empty
    // list opens nothing.
    if (disabled || ! e.mods.isPopupMenu() || chooser == nullptr || chooser->getItemCount() == 0)
        return;

    chooser->createMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this).withMousePosition(),
                                         [target = chooser] (int id)
                                         {
                                             if (target != nullptr)
                                                 target->chooseMenuItem (id);
                                         });
}

//==============================================================================
GranularBuffer* grainBufferOf (DrumSlot& slot, int drumType)
{
    // The type check comes first; the contents class the slot holds then decides the buffer:
    // hi-hat contents give their single buffer, snare contents their first.
    if (slot.getType() != drumType)
        return nullptr;

    if (auto* hat = slot.getContentsAs<HiHatSlotContents>())
        return hat->getGrainBuffer();

    if (auto* snare = slot.getContentsAs<SnareSlotContents>())
        return snare->getFirstGrainBuffer();

    return nullptr;
}

// The fade is off: the texture is shown as it is.
GrainWaveShower::GrainWaveShower (VorlaPulsorAudioProcessor& p, int slot, int type, const juce::String& name)
    : ThumpWaveShower (p, slot, name, false), drumType (type)
{
}

std::optional<std::vector<float>> GrainWaveShower::readSpan()
{
    auto* grain = grainBufferOf (getProcessor().getEngine().getSlot (getSlotIndex()), drumType);

    // A texture shorter than 256 + 240 = 496 samples shows nothing rather than a partial window.
    // This override never returns nullopt, so the grain view never treats its source as busy.
    if (grain == nullptr || grain->getLength() < kFirstSample + kSpan)
        return std::vector<float>();

    // The texture is read without a lock; a first build shows as far as it has got.
    std::vector<float> start ((size_t) (kFirstSample + kSpan));
    // The first 496 samples are copied and the first 256 dropped, leaving the 240-sample window.
    grain->copyTexture (start.data(), (int) start.size());
    return std::vector<float> (start.begin() + kFirstSample, start.end());
}
