/*
 * Builds the full-window sequencer page around a SequencerComponet that draws the grid, and wires
 * the pattern selector, buttons, play-mode choice and shuffle knob straight to the instance's
 * sequencer settings and to the engine. The constructor creates the controls, subscribes to
 * events, and then runs layoutControls and refreshFromModel. Every control's y is measured from
 * top(), which depends on the grid's height, so layoutControls runs again whenever that height
 * changes. refreshFromModel reads each setting back into its control. Clicks reach
 * textButtonClicked, which tells the buttons apart by address. Mode, play-type and shuffle-drag
 * edits are wrapped in EditHistory scopes.
 */
#include "SequencerPage.h"

#include "editor/VorlaPulsorAudioProcessorEditor.h"

namespace
{
// The band the grid is centred in: top() = (500 − gridHeight) / 2. For example, a 300 px grid
// gives a top of 100, and the grid then starts at y 140.
constexpr int kCentreHeight = 500;
constexpr int kGridOffset = 40;
// Fixed x positions and sizes. Only the y values depend on the grid, through top().
constexpr int kButtonX = 715, kButtonWidth = 100, kButtonHeight = 40;
constexpr int kShuffleX = 185, kShuffleSize = 30;
constexpr int kSelectorX = 245, kSelectorWidth = 400, kSelectorHeight = 40;
constexpr int kSideButtonX = 970, kSideButtonWidth = 25;
// Room kept free on each side of a caption, so the text must fit in 100 − 2 · 8 = 84 px.
constexpr float kCaptionMargin = 8.0f;

/** The button font, made smaller where the longest caption would not fit its button. */
juce::Font captionFont (const juce::Font& buttonFont)
{
    // Starts from the shared button font and only ever shrinks it, in steps of 0.5.
    auto font = buttonFont;

    // "paste pattern" is measured as the widest of the three captions that use this font. The loop
    // stops as soon as it fits in 84 px or the height reaches kSmallHeight, whichever comes first,
    // so the height floor always ends it.
    while (font.getHeight() > EditorFonts::kSmallHeight
           && font.getStringWidthFloat ("paste pattern") > (float) kButtonWidth - 2.0f * kCaptionMargin)
        font = font.withHeight (font.getHeight() - 0.5f);

    return font;
}
} // namespace

// The three large buttons share captionFont so that their captions match. The selector's callback
// passes the chosen index on to selectPattern.
SequencerPage::SequencerPage (VorlaPulsorAudioProcessorEditor& e)
    : GuiPage (e, "SequencerPage"),
      sequencerComponent (e),
      patternSelector ("activePatternButton", getFonts().small, getAggregator(), [this] (VorlaTextMultiButton& b) { selectPattern (b.getSelected()); }),
      autoplayButton ("autoplay", captionFont (getFonts().button), getAggregator(), this, true),
      copyButton ("copy pattern", captionFont (getFonts().button), getAggregator(), this, false),
      pasteButton ("paste pattern", captionFont (getFonts().button), getAggregator(), this, false),
      sequencerModeButton ("sequencer mode", getFonts().small, getAggregator(), this, true, true, true),
      mainPageButton ("main page", getFonts().small, getAggregator(), this, false, true, true)
{
    // Declared opaque, so JUCE need not paint what lies behind the page.
    setOpaque (true);

    sequencerComponent.setName ("sequencerComponent");
    addAndMakeVisible (sequencerComponent);

    // Over the grid's top: the selector lines up with the step columns.
    patternSelector.setCount (SequencerSettings::kNumPatterns);

    // Only added here. Their bounds are set by layoutControls.
    for (auto* c : std::initializer_list<juce::Component*> { &patternSelector, &autoplayButton, &copyButton, &pasteButton,
                                                            &sequencerModeButton, &mainPageButton })
        addAndMakeVisible (c);

    // The shown index is stored as sequencerType as it stands, so this order gives the stored
    // value its meaning: 0 is "one shot" and 1 is "loop".
    const juce::StringArray playModes { "one shot", "loop" };
    playModeChoice = &addChoiceWithCallback (0, playModes, playModes,
                                             [this] (MultiChoice& c)
                                             {
                                                 // Makes the store a single entry in the edit
                                                 // history. The relaxed store is enough because no
                                                 // other data is published with it.
                                                 const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
                                                 settings().sequencerType.store (c.getShownIndex(), std::memory_order_relaxed);
                                             });

    // Placed at y 0 for now; layoutControls moves it beside the grid.
    shuffleKnob = &addKnobWithCallback (kShuffleX, 0, {}, {}, 0.0, kShuffleSize);
    shuffleKnob->setDefaultValue (0.0);
    // Stores on every change, during a drag too. refreshFromModel sets the knob without
    // notification, so reading the model back never comes through here.
    shuffleKnob->onValueChange = [this] { settings().sequencerShuffle.store ((float) shuffleKnob->getValue(), std::memory_order_relaxed); };

    // A drag of the shuffle is one step, as a parameter's is.
    shuffleKnob->onDragStart = [this] { shuffleDrag.emplace (getProcessor().getEditHistory()); };
    // Resetting the optional closes the scope opened at drag start, so every store made during one
    // drag lands in the same edit.
    shuffleKnob->onDragEnd = [this] { shuffleDrag.reset(); };

    // Both events make onEvent call refreshFromModel, so the page shows a loaded state or changed
    // slot types before the next click.
    for (auto id : { EventIds::kStateLoaded, EventIds::kSlotTypesChanged })
        subscribeTo (id);

    // A hi-hat line more or less moves the grid and everything beside it.
    sequencerComponent.onHeightChanged = [this] { layoutControls(); };

    // By this point every control exists, including playModeChoice and shuffleKnob, which
    // layoutControls and refreshFromModel dereference.
    setSize (kWidth, kHeight);
    layoutControls();
    refreshFromModel();
}

SequencerPage::~SequencerPage()
{
    // Unsubscribes before the members are destroyed, so no event arrives at a page that is being
    // torn down.
    stopListening();
}

SequencerSettings& SequencerPage::settings() const noexcept
{
    return getProcessor().getModel().sequencer;
}

int SequencerPage::top() const noexcept
{
    return (kCentreHeight - sequencerComponent.gridHeight()) / 2;
}

void SequencerPage::layoutControls()
{
    const auto t = top();
    // The grid sits 40 px below top(). Selector and shuffle knob share its y, so all three move
    // together when a hi-hat line is added or removed.
    sequencerComponent.setBounds (kGridX, t + kGridOffset, SequencerComponet::kWidth, sequencerComponent.gridHeight());
    patternSelector.setBounds (kSelectorX, t + kGridOffset, kSelectorWidth, kSelectorHeight);
    shuffleKnob->setTopLeftPosition (kShuffleX, t + kGridOffset);

    // The buttons are 40 px tall and spaced 50 px apart, leaving 10 px gaps. The play-mode choice
    // follows below them.
    autoplayButton.setBounds (kButtonX, t + 40, kButtonWidth, kButtonHeight);
    copyButton.setBounds (kButtonX, t + 90, kButtonWidth, kButtonHeight);
    pasteButton.setBounds (kButtonX, t + 140, kButtonWidth, kButtonHeight);
    playModeChoice->setBounds (725, t + 190, 80, 15);

    // The side buttons have fixed y values and do not follow the grid.
    sequencerModeButton.setBounds (kSideButtonX, 40, kSideButtonWidth, 150);
    mainPageButton.setBounds (kSideButtonX, 200, kSideButtonWidth, 120);

    // The title and the shuffle caption are painted from top() in the background, so the
    // background must be redrawn whenever the layout moves.
    invalidateBackground();
}

void SequencerPage::refreshFromModel()
{
    const auto& s = settings();

    // The grid refreshes first, so the selector below picks up the pattern the grid now shows.
    sequencerComponent.refreshFromModel();

    patternSelector.setSelected (sequencerComponent.getDisplayedPattern());
    autoplayButton.setToggleState (s.autoplay.load());
    sequencerModeButton.setToggleState (s.sequencerMode.load());
    playModeChoice->setIndex (s.sequencerType.load());
    // dontSendNotification keeps onValueChange from writing the value straight back into the
    // settings.
    shuffleKnob->setValue (s.sequencerShuffle.load(), juce::dontSendNotification);
    // Paste is only possible once the model's clipboard holds a pattern.
    pasteButton.setEnabled (getProcessor().getModel().patternClipboard.has_value());
}

void SequencerPage::selectPattern (int pattern)
{
    // The engine is given the pattern the component reports after showPattern, not the raw
    // selector index.
    sequencerComponent.showPattern (pattern);

    // With autoplay the clock moves to the chosen pattern at the step it plays.
    if (settings().autoplay.load())
        getProcessor().getEngine().switchPatternNow (sequencerComponent.getDisplayedPattern());
}

void SequencerPage::switchAutoplay (bool on)
{
    // Autoplay turned on also switches sequencer mode on, both in the settings and on its button,
    // and the engine starts from the displayed pattern.
    auto& s = settings();
    auto& engine = getProcessor().getEngine();
    s.autoplay = on;

    if (on)
    {
        s.sequencerMode = true;
        sequencerModeButton.setToggleState (true);
        engine.startPatternNow (sequencerComponent.getDisplayedPattern());
    }
    else
    {
        // Switched off, the pattern stops: a loop would otherwise play on with nothing on the
        // page left to stop it.
        engine.stopPatternNow();
    }
}

void SequencerPage::textButtonClicked (VorlaTextButton& button)
{
    // Each button is a member of the page, so comparing addresses is enough to tell them apart.
    if (&button == &sequencerModeButton)
    {
        // The sequencer-mode toggle is recorded as one edit.
        const EditHistory::ScopedEdit edit (getProcessor().getEditHistory());
        settings().sequencerMode = button.getToggleState();
    }
    else if (&button == &autoplayButton)
    {
        switchAutoplay (button.getToggleState());
    }
    else if (&button == &copyButton)
    {
        // Copying fills the model's clipboard, so paste can be offered from now on.
        sequencerComponent.copyPattern();
        pasteButton.setEnabled (true);
    }
    else if (&button == &pasteButton)
    {
        sequencerComponent.pastePattern();
    }
    else if (&button == &mainPageButton)
    {
        // The editor closes the page at its next tick.
        if (auto& aggregator = getAggregator())
            aggregator->publish (EventIds::kShowPage, 0);
    }
}

void SequencerPage::onEvent (int id, int value)
{
    // A display refresh only counts when its value is positive. The base class still receives
    // every event.
    if ((id == EventIds::kRefreshDisplay && value > 0) || id == EventIds::kStateLoaded || id == EventIds::kSlotTypesChanged)
        refreshFromModel();

    GuiPage::onEvent (id, value);
}

void SequencerPage::mouseDown (const juce::MouseEvent& e)
{
    // Only a menu click, or a click in the menu corner, does anything here.
    if (isMenuClick (e) || isInMenuCorner (e.getPosition()))
        openSettingsMenu (e);
}

void SequencerPage::paintBackground (juce::Graphics& g)
{
    const auto& c = colours();
    const auto t = top();

    // The base background is drawn first. The title is centred in the 40 px band above the grid at
    // the selector's x, and the shuffle caption sits under the knob, widened 10 px on each side.
    // The menu corner is drawn last, on top.
    GuiPage::paintBackground (g);

    g.setColour (c.textColour);
    g.setFont (getFonts().large);
    g.drawText ("Sequencer", juce::Rectangle<int> (kSelectorX, t, kSelectorWidth, kGridOffset), juce::Justification::centred, false);

    g.setFont (getFonts().small);
    g.drawText ("shuffle", shuffleKnob->getBounds().translated (0, kShuffleSize).withHeight (12).expanded (10, 0),
                juce::Justification::centredTop, false);

    drawMenuCorner (g);
}
