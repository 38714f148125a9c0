/*
 * Draws a fading value read-out. show sets both alphas to 1 and restarts a frame countdown and a
 * clock deadline. Each advanceFrame first spends the countdown, then multiplies the backing alpha
 * by 0.9 per frame. Once the deadline has also passed, it multiplies the text alpha by 0.95 per
 * frame. paint turns the two alphas into colour alphas through fixed scales.
 */
#include "ParameterShower.h"

namespace
{
constexpr float kCorner = 4.0f;
constexpr int kBackgroundAlphaScale = 100; // the backing is never darker than 100/255
constexpr int kTextAlphaScale = 245;
} // namespace

ParameterShower::ParameterShower (const juce::String& name, const juce::Font& textFont, Clock clockToUse)
    : juce::Component (name),
      font (textFont),
      clock (clockToUse ? std::move (clockToUse) : Clock ([] { return juce::Time::currentTimeMillis(); }))
{
    // The read-out lies over the control it describes; the control keeps the mouse.
    setInterceptsMouseClicks (false, false);
}

void ParameterShower::show (const juce::String& newText)
{
    countdown = kHoldFrames;
    holdUntil = clock() + kHoldTextMs;
    backgroundAlpha = textAlpha = 1.0;
    text = newText;
    active = true;
    repaint();
}

bool ParameterShower::advanceFrame()
{
    if (! active)
        return false;

    // Alphas are tested after scaling and truncating to int, so fading stops below one step: the
    // backing (scale 100) keeps fading while 0.9^n is at least 0.01, that is for 44 frames after
    // the countdown.
    if ((int) (backgroundAlpha * kBackgroundAlphaScale) > 0)
    {
        if (countdown > 0)
            --countdown;
        else
            backgroundAlpha *= 0.9;
    }

    // The text waits for both holds, the 13 frames and the 500 ms deadline, whichever ends later.
    if ((int) (textAlpha * kTextAlphaScale) > 0 && countdown <= 0 && clock() > holdUntil)
        textAlpha *= 0.95;

    // Returns whether either part is still visible at its scale; once both reach zero, further
    // calls do nothing until the next show.
    active = (int) (backgroundAlpha * kBackgroundAlphaScale) > 0 || (int) (textAlpha * kTextAlphaScale) > 0;
    return active;
}

void ParameterShower::paint (juce::Graphics& g)
{
    if (! active)
        return;

    const auto b = (int) (backgroundAlpha * kBackgroundAlphaScale);
    const auto t = (int) (textAlpha * kTextAlphaScale);

    g.setColour (juce::Colour::fromRGBA (0, 0, 0, (juce::uint8) juce::jlimit (0, 255, b)));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), kCorner);
    g.setColour (juce::Colour::fromRGBA (220, 220, 220, (juce::uint8) juce::jlimit (0, 255, t)));
    g.setFont (font);
    g.drawFittedText (text, getLocalBounds().reduced (2, 0), juce::Justification::centred, 1);
}
