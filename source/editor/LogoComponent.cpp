/*
 * Draws a three-line logo (title, version line, maker) and animates it. A trigger of its slot or a
 * plain click squashes or swells the logo and a spring brings it back to size, a drag tilts it,
 * and a click with a modifier or the right button sets it spinning until the speed decays. The
 * text is rendered into an image at the component's pixel scale and drawn through a
 * scale-and-rotate transform, with a dropped shadow while enlarged. advanceFrame steps one frame
 * and reports whether more remain; startAnimation adds the component to the shared repaint timer.
 */
#include "LogoComponent.h"

#include "plugin/VorlaPulsorAudioProcessor.h"

namespace
{
constexpr double kTwoPi = juce::MathConstants<double>::twoPi;
constexpr double kClickScale = 0.7;
constexpr double kReleaseScale = 1.15;
constexpr double kTriggerScale = 1.075;
// The tilt limit for dragging, in radians.
constexpr double kMaxTilt = 0.3;
} // namespace

LogoComponent::LogoComponent (const juce::String& name, const juce::Font& title, const juce::Font& version,
                              std::shared_ptr<EventAggregator> aggregator, ComponentRepaintTimer& timer, int slot,
                              SlotOfTrigger slotMap)
    : Colorable (name, std::move (aggregator)),
      titleFont (title),
      versionFont (version),
      repaintTimer (timer),
      slotIndex (slot),
      slotOfTrigger (std::move (slotMap))
{
    subscribeTo (EventIds::kSlotTriggered);
}

LogoComponent::~LogoComponent()
{
    // Unsubscribes and leaves the repaint timer, so neither calls into the component after it is
    // deleted.
    stopListening();
    repaintTimer.remove (this);
}

LogoComponent::SlotOfTrigger LogoComponent::slotsOf (VorlaPulsorAudioProcessor& processor)
{
    return [&processor] (int value)
    {
        // In sequencer mode the event value is itself a slot, and anything outside
        // 0..kNumUserSlots − 1 maps to −1; otherwise the engine's noteToSlot maps it.
        if (processor.getModel().sequencer.sequencerMode.load (std::memory_order_relaxed))
            return juce::isPositiveAndBelow (value, kNumUserSlots) ? value : -1;

        return processor.getEngine().noteToSlot (value);
    };
}

juce::String LogoComponent::versionLine (const juce::String& version)
{
    // Drops the last dotted part, so "1.4.2" gives "version 1.4"; a version without a dot is kept
    // whole.
    return "version " + version.upToLastOccurrenceOf (".", false, false);
}

void LogoComponent::startAnimation()
{
    repaintTimer.add (this);
}

void LogoComponent::onEvent (int id, int value)
{
    Colorable::onEvent (id, value);

    // A trigger cancels any spin and restarts from a 7.5% swell that the spring shrinks back.
    if (id == EventIds::kSlotTriggered && slotOfTrigger && slotOfTrigger (value) == slotIndex)
    {
        scale = kTriggerScale;
        spinMode = false;
        spinPhase = wobblePhase = 0.0;
        lastDragDistance = 0;
        startAnimation();
    }
}

bool LogoComponent::advanceFrame()
{
    bool finished;

    if (spinMode)
    {
        // Speed decays 2% a frame while the phase advances by 2 · speed⁴, so the spin slows far
        // faster than the speed falls. From 1.0 the speed drops below 0.0001 after about 456
        // frames.
        spinSpeed *= 0.98;
        const auto speed2 = spinSpeed * spinSpeed;
        spinPhase = std::fmod (spinPhase + 2.0 * speed2 * speed2, kTwoPi);
        wobblePhase = std::fmod (wobblePhase + 0.5 * spinSpeed, kTwoPi);
        scale = 1.0 + 0.35 * speed2 * std::sin (spinPhase);
        rotation = 0.2 * speed2 * std::sin (wobblePhase);
        finished = spinSpeed < 0.0001;
    }
    else
    {
        // Both springs settle at exactly 1.
        scale = scale < 1.0 ? 0.57 * scale + 0.43 : 0.6 * scale + 0.4;
        rotation *= 0.8;
        // Done once scale is within 0.00005 of 1. From the click's 0.7, where the gap shrinks by
        // 0.57 each frame (0.829, 0.9025, …), this takes 16 frames, since 0.3 · 0.57¹⁶ ≈ 3.7e-5.
        // Rotation is not checked but is set to 0 when finished.
        finished = std::abs (scale - 1.0) < 5.0e-5;
    }

    if (finished)
    {
        scale = 1.0;
        rotation = 0.0;
        spinMode = false;
    }

    return ! finished;
}

void LogoComponent::renderText (float pixelScale, juce::Colour colour)
{
    // At least one pixel each way, so a zero-size component still gets a valid image.
    const auto w = juce::jmax (1, juce::roundToInt ((float) getWidth() * pixelScale));
    const auto h = juce::jmax (1, juce::roundToInt ((float) getHeight() * pixelScale));
    textImage = juce::Image (juce::Image::ARGB, w, h, true);
    textImageScale = pixelScale;
    textImageColour = colour;

    juce::Graphics g (textImage);
    g.addTransform (juce::AffineTransform::scale (pixelScale));
    g.setColour (colour);

    // The version line sits between the two title lines.
    const auto area = getLocalBounds().toFloat();
    const auto titleHeight = titleFont.getHeight(), versionHeight = versionFont.getHeight();
    // The title lines are centred half a title height plus one version height above and below the
    // middle.
    const auto offset = 0.5f * titleHeight + versionHeight;
    const auto line = [&] (const juce::String& text, const juce::Font& font, float dy)
    {
        g.setFont (font);
        g.drawFittedText (text, area.withSizeKeepingCentre (area.getWidth(), font.getHeight()).translated (0.0f, dy).toNearestInt(),
                          juce::Justification::centred, 1, 0.7f);
    };

    line ("Pulsor", titleFont, -offset);
    line (versionLine (PULSOR_VERSION_STRING), versionFont, 0.0f);
    line ("VORLA AUDIO", titleFont, offset);
}

void LogoComponent::paint (juce::Graphics& g)
{
    // Never below 1, so at scales under 1 the image is kept at full component size.
    const auto pixelScale = juce::jmax (1.0f, juce::Component::getApproximateScaleFactorForComponent (this));
    const auto colour = colours().textColour;

    // The image is re-rendered when the pixel scale, text colour or width changes; a change of
    // height alone keeps the old image.
    if (! textImage.isValid() || textImageScale != pixelScale || textImageColour != colour
        || textImage.getWidth() != juce::roundToInt ((float) getWidth() * pixelScale))
        renderText (pixelScale, colour);

    const auto cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    // 1/textImageScale first undoes the image's pixel scale; scale and rotation then turn about
    // the component's centre.
    const auto transform = juce::AffineTransform::scale (1.0f / textImageScale)
                               .scaled ((float) scale, (float) scale, cx, cy)
                               .rotated ((float) rotation, cx, cy);

    if (scale > 1.001)
    {
        // At the trigger's 1.075 the alpha is √0.45 ≈ 0.67 and the shadow drops 2.4 px; at the
        // release's 1.15 these reach 0.95 and 4.8 px.
        const auto alpha = (float) juce::jlimit (0.0, 1.0, std::sqrt ((scale - 1.0) * 6.0));
        const auto drop = (float) ((scale - 1.0) * 32.0);
        g.setColour (juce::Colours::black.withAlpha (alpha));
        g.drawImageTransformed (textImage, transform.translated (drop, drop), true);
    }

    g.setColour (juce::Colours::black);
    g.drawImageTransformed (textImage, transform);
}

void LogoComponent::mouseDown (const juce::MouseEvent& e)
{
    // The right button or any of shift, control or alt starts a spin; a plain click squashes the
    // logo to 0.7 and auditions the slot.
    spinMode = e.mods.isRightButtonDown() || e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown();
    startAnimation();

    if (spinMode)
    {
        spinSpeed = 1.0;
        spinPhase = wobblePhase = 0.0;
        return;
    }

    spinSpeed = 0.0;
    scale = kClickScale;

    if (auto& aggregator = getAggregator())
        aggregator->publish (EventIds::kAuditionSlot, slotIndex);
}

void LogoComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (spinMode)
        return;

    // Only the change in horizontal distance since the last drag event turns the logo.
    const auto d = juce::roundToInt (e.getDistanceFromDragStartX());

    if (d == lastDragDistance)
        return;

    // Dragging right of centre turns the other way, and the (0.25 − |rotation|) factor shrinks
    // each step as the tilt nears 0.25. From level, a 10 px drag on the left half gives −10 · 0.25
    // · 0.005 = −0.0125.
    const auto direction = e.x > getWidth() / 2 ? -1.0 : 1.0;
    rotation -= direction * (d - lastDragDistance) * (0.25 - std::abs (rotation)) * 0.005;
    rotation = juce::jlimit (-kMaxTilt, kMaxTilt, rotation);
    lastDragDistance = d;
    repaint();
}

void LogoComponent::mouseUp (const juce::MouseEvent&)
{
    startAnimation();
    lastDragDistance = 0;

    // A release overshoots to 1.15, which the spring brings back down; a running spin is left as
    // it is.
    if (! spinMode)
        scale = kReleaseScale;
}
