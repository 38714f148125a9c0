/*
 * Provides the base of every page. It keeps a fixed array of control slots, each of which can hold
 * a knob with its label, a slider and a choice, bound to processor parameter offset + index. add
 * functions create controls, and place functions move an existing control or create it. A
 * parameter-change event refreshes the slots bound to that parameter, and a display refresh marks
 * the background dirty. The background is painted once into an image at physical pixel scale. One
 * timer runs delayed calls and flushes pending repaints. SectionPage ties a page to a slot and
 * offsets its parameters by that slot.
 */
#include "GuiPage.h"

#include "PropertyProxy.h"
#include "VorlaPulsorAudioProcessorEditor.h"
#include "voices/ParameterReadout.h"

namespace
{
constexpr int kChoiceHeight = 11;
constexpr int kLabelHeight = 20;
} // namespace

GuiPage::GuiPage (VorlaPulsorAudioProcessorEditor& e, const juce::String& name)
    : Colorable (name, e.getProcessor().getAggregator()), editor (e), processor (e.getProcessor())
{
    // Colorable already subscribes to display refreshes; a page also follows parameter changes so
    // that it can refresh bound controls.
    subscribeTo (EventIds::kParamChanged);
    // Starts at once, so pending repaints are flushed even when no delayed call is waiting.
    startTimer (kTimerIntervalMs);
}

GuiPage::~GuiPage()
{
    stopListening();
    stopTimer();
}

PropertyProxy& GuiPage::getSettings() const noexcept { return editor.getSettings(); }
CalderLookAndFeel& GuiPage::getCalder() const noexcept { return editor.getCalder(); }
const EditorFonts& GuiPage::getFonts() const noexcept { return getCalder().getFonts(); }
const ImageSet& GuiPage::getImages() const noexcept { return getCalder().getImages(); }

//==============================================================================
GuiPage::Control* GuiPage::controlAt (int index) noexcept
{
    // Any index outside 0..kNumControls-1, kNumControls included, gives null.
    return juce::isPositiveAndBelow (index, kNumControls) ? &controls[(size_t) index] : nullptr;
}

const GuiPage::Control* GuiPage::controlAt (int index) const noexcept
{
    return juce::isPositiveAndBelow (index, kNumControls) ? &controls[(size_t) index] : nullptr;
}

juce::AudioProcessorParameter* GuiPage::parameterAt (int index) const
{
    // juce::Array's operator[] returns null for an index out of range, so an unknown parameter
    // gives null rather than a crash.
    return processor.getParameters()[index];
}

// With no parameter the control stays unbound. The callback receives the control index, not the
// parameter index.
std::unique_ptr<SliderParameterBinding> GuiPage::bind (juce::Slider& slider, int index, int parameter)
{
    auto* p = parameterAt (parameter);

    if (p == nullptr)
        return {};

    auto binding = std::make_unique<SliderParameterBinding> (slider, *p);
    binding->onUserTouch = [this, index] (double value) { showParameterValue (index, value); };
    return binding;
}

VorlaJuceKnob& GuiPage::addKnob (int x, int y, int index, const juce::String& name, int size, int kind, int offset)
{
    auto* c = controlAt (index);
    jassert (c != nullptr);

    // Drops the old binding and label before the knob they belong to is replaced, so no binding
    // outlives its knob.
    c->knobBinding.reset();
    c->knobLabel.reset();
    // The component name is the index followed by the label, e.g. index 3 and "Decay" give
    // "3Decay".
    c->knob = std::make_unique<VorlaJuceKnob> (juce::String (index) + name, kind);

    auto& knob = *c->knob;
    knob.setBounds (x, y, size, size);
    knob.applyDragSettings (getSettings().getKnobStyle(), getSettings().isVelocitySensitive());
    addAndMakeVisible (knob);

    // With offset 40 and index 3 the knob binds parameter 43, which the parameter-change event
    // matches against.
    c->knobParameter = offset + index;
    c->knobBinding = bind (knob, index, c->knobParameter);

    if (name.isNotEmpty())
    {
        c->knobLabel = std::make_unique<juce::Label> (name, name);
        auto& label = *c->knobLabel;
        label.setFont (getFonts().small);
        label.setJustificationType (juce::Justification::centredTop);
        label.setBorderSize ({});
        label.setInterceptsMouseClicks (false, false);
        // The label hangs under the knob, 10 pixels wider on each side: a 40-pixel knob at (100,
        // 50) gets a label at (90, 90, 60, 20).
        label.setBounds (x - 10, y + size, size + 20, kLabelHeight);
        addAndMakeVisible (label);
    }

    return knob;
}

VorlaJuceKnob& GuiPage::placeKnob (int x, int y, int index, const juce::String& name, int size, int kind, int offset)
{
    auto* c = controlAt (index);

    if (c == nullptr || c->knob == nullptr)
        return addKnob (x, y, index, name, size, kind, offset);

    // Only moves an existing knob; name, size, kind and offset are ignored once it exists.
    c->knob->setTopLeftPosition (x, y);

    // Moves the label only when a name is given, and sizes it from the knob's current size.
    if (c->knobLabel != nullptr && name.isNotEmpty())
        c->knobLabel->setBounds (x - 10, y + c->knob->getHeight(), c->knob->getWidth() + 20, kLabelHeight);

    return *c->knob;
}

VorlaJuceSlider& GuiPage::addSlider (int x, int y, int index, const juce::String& name, int offset)
{
    auto* c = controlAt (index);
    jassert (c != nullptr);

    c->sliderBinding.reset();
    // The name only goes into the component name; a slider gets no label here, and captions are
    // drawn by drawCaptionAbove or drawCaptionLeft.
    c->slider = std::make_unique<VorlaJuceSlider> (juce::String (index) + name);

    auto& slider = *c->slider;
    slider.setBounds (x, y, VorlaJuceSlider::kWidth, VorlaJuceSlider::kHeight);
    addAndMakeVisible (slider);

    c->sliderParameter = offset + index;
    c->sliderBinding = bind (slider, index, c->sliderParameter);
    return slider;
}

VorlaJuceSlider& GuiPage::placeSlider (int x, int y, int index, const juce::String& name, int offset)
{
    auto* c = controlAt (index);

    if (c == nullptr || c->slider == nullptr)
        return addSlider (x, y, index, name, offset);

    c->slider->setTopLeftPosition (x, y);
    return *c->slider;
}

MultiChoice& GuiPage::addChoice (int x, int y, int width, int index, const juce::StringArray& items,
                                 const juce::StringArray& menuItems, int offset)
{
    auto* c = controlAt (index);
    jassert (c != nullptr);

    c->choiceParameter = offset + index;
    // The choice gets its parameter index and the aggregator as well as the parameter pointer set
    // below.
    c->choice = std::make_unique<MultiChoice> ("MultiChoice_" + juce::String (index), getFonts().small, c->choiceParameter,
                                               getAggregator());

    auto& choice = *c->choice;
    choice.setItems (items);
    choice.setMenuItems (menuItems);
    choice.setParameter (parameterAt (c->choiceParameter));
    choice.setBounds (x, y, width, kChoiceHeight);
    addAndMakeVisible (choice);
    return choice;
}

MultiChoice& GuiPage::placeChoice (int x, int y, int width, int index, const juce::StringArray& items,
                                   const juce::StringArray& menuItems, int offset)
{
    auto* c = controlAt (index);

    if (c == nullptr || c->choice == nullptr)
        return addChoice (x, y, width, index, items, menuItems, offset);

    c->choice->setTopLeftPosition (x, y);
    return *c->choice;
}

MultiChoice& GuiPage::addStereoChoice (int offset)
{
    const auto& items = ParameterReadout::stereoChoiceNames();
    // Uses the same names for the shown items and the menu and sits in the stereo control slot at
    // a fixed position.
    return addChoice (390, 570, 50, ParamLayout::kSlotStereo, items, items, offset);
}

MultiChoice& GuiPage::addChoiceWithCallback (int y, const juce::StringArray& items, const juce::StringArray& menuItems,
                                             std::function<void (MultiChoice&)> callback)
{
    // Parameter -1 binds nothing. These choices live outside the control slots, so neither
    // refreshControl nor parameter-change events reach them.
    auto choice = std::make_unique<MultiChoice> ("MultiChoice_with_callback", getFonts().small, -1, getAggregator());
    choice->setItems (items);
    choice->setMenuItems (menuItems);
    choice->onChange = std::move (callback);
    choice->setBounds (725, y, 0, kChoiceHeight);
    addAndMakeVisible (*choice);
    callbackChoices.push_back (std::move (choice));
    return *callbackChoices.back();
}

VorlaJuceKnob& GuiPage::addKnobWithCallback (int x, int y, const juce::String& name, VorlaJuceKnob::MouseCallback callback,
                                             double initialValue, int size)
{
    auto knob = std::make_unique<VorlaJuceKnob> (name, 0, std::move (callback));
    knob->setBounds (x, y, size, size);
    // Sets the start value without notification, so the callback does not fire for it.
    knob->setValue (initialValue, juce::dontSendNotification);
    knob->applyDragSettings (getSettings().getKnobStyle(), getSettings().isVelocitySensitive());
    addAndMakeVisible (*knob);

    if (name.isNotEmpty())
    {
        auto label = std::make_unique<juce::Label> (name, name);
        label->setFont (getFonts().small);
        label->setJustificationType (juce::Justification::centredTop);
        label->setBorderSize ({});
        label->setInterceptsMouseClicks (false, false);
        label->setBounds (x - 10, y + size, size + 20, kLabelHeight);
        addAndMakeVisible (*label);
        callbackLabels.push_back (std::move (label));
    }

    // Kept in callbackKnobs, which applyKnobSettings also walks, so settings changes reach these
    // knobs.
    callbackKnobs.push_back (std::move (knob));
    return *callbackKnobs.back();
}

VorlaJuceKnob* GuiPage::getKnob (int index) const noexcept
{
    auto* c = controlAt (index);
    return c != nullptr ? c->knob.get() : nullptr;
}

juce::Label* GuiPage::getKnobLabel (int index) const noexcept
{
    auto* c = controlAt (index);
    return c != nullptr ? c->knobLabel.get() : nullptr;
}

VorlaJuceSlider* GuiPage::getSlider (int index) const noexcept
{
    auto* c = controlAt (index);
    return c != nullptr ? c->slider.get() : nullptr;
}

MultiChoice* GuiPage::getChoice (int index) const noexcept
{
    auto* c = controlAt (index);
    return c != nullptr ? c->choice.get() : nullptr;
}

juce::Component* GuiPage::findControl (int index) const noexcept
{
    // A slot with several controls answers knob first, then slider, then choice.
    if (auto* knob = getKnob (index))
        return knob;

    if (auto* slider = getSlider (index))
        return slider;

    return getChoice (index);
}

void GuiPage::refreshControl (int index)
{
    auto* c = controlAt (index);

    if (c == nullptr)
        return;

    // Each present control pulls its value from the model, so one call covers every kind a slot
    // holds.
    if (c->knobBinding != nullptr)
        c->knobBinding->updateFromModel();

    if (c->sliderBinding != nullptr)
        c->sliderBinding->updateFromModel();

    if (c->choice != nullptr)
        c->choice->refreshFromModel();
}

void GuiPage::refreshAllControls()
{
    for (int i = 0; i < kNumControls; ++i)
        refreshControl (i);
}

void GuiPage::applyKnobSettings()
{
    // Reads the settings once and applies the same style and velocity switch to every knob.
    const auto style = getSettings().getKnobStyle();
    const auto velocity = getSettings().isVelocitySensitive();

    for (auto& c : controls)
        if (c.knob != nullptr)
            c.knob->applyDragSettings (style, velocity);

    for (auto& knob : callbackKnobs)
        knob->applyDragSettings (style, velocity);
}

//==============================================================================
void GuiPage::drawSectionBox (juce::Graphics& g, juce::Rectangle<float> box, float corner, const juce::String& title,
                              bool compact, float titleIndent) const
{
    getCalder().drawSectionBox (g, box, corner, title, compact, titleIndent);
}

void GuiPage::drawPanel (juce::Graphics& g, juce::Rectangle<float> box, float corner, const juce::String& title) const
{
    getCalder().drawGroupPanel (g, box, corner, title);
}

juce::Component* GuiPage::captionTarget (int index) const noexcept
{
    // Knobs are left out because they carry their own labels.
    if (auto* slider = getSlider (index))
        return slider;

    return getChoice (index);
}

void GuiPage::drawCaptionAbove (juce::Graphics& g, int index, const juce::String& text, bool large,
                                const juce::Component* component) const
{
    // Index -1 means the caption goes above the component given instead of a slot's control.
    const auto* target = index == -1 ? component : captionTarget (index);

    if (target == nullptr)
        return;

    const auto& font = large ? getFonts().large : getFonts().small;
    const auto height = (int) std::ceil (font.getHeight());
    const auto bounds = target->getBounds();

    g.setColour (colours().textColour);
    g.setFont (font);
    // The caption sits 1 pixel above the target: with the small font's height 9 it spans from y -
    // 10 to y - 1, across the target's width.
    g.drawText (text, juce::Rectangle<int> (bounds.getX(), bounds.getY() - (height + 1), bounds.getWidth(), height),
                large ? juce::Justification::centred : juce::Justification::centredLeft, false);
}

void GuiPage::drawCaptionLeft (juce::Graphics& g, int index, const juce::String& text) const
{
    const auto* target = captionTarget (index);

    if (target == nullptr)
        return;

    g.setColour (colours().textColour);
    g.setFont (getFonts().small);
    // A 96 × 10 box that ends 4 pixels left of the target and starts 1 pixel above it,
    // right-aligned towards the control.
    g.drawText (text, juce::Rectangle<int> (target->getX() - 100, target->getY() - 1, 96, 10), juce::Justification::centredRight, false);
}

void GuiPage::invalidateBackground()
{
    backgroundDirty = true;
    // The image is rebuilt at the next paint.
    repaint();
}

void GuiPage::paintBackground (juce::Graphics& g)
{
    getCalder().drawPageBackground (g, getLocalBounds().toFloat());
}

void GuiPage::paint (juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // The picture holds as many pixels as the page covers on screen: the editor's scale times
    // the display's.
    const auto pixelScale = juce::jlimit (0.25f, 8.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    // Rebuilds only when marked dirty, when the image does not exist yet, or when the pixel scale
    // changed. Otherwise the cached image is reused.
    if (backgroundDirty || background.isNull() || pixelScale != backgroundScale)
    {
        // At scale 3 a 600 × 400 page gets an 1800 × 1200 cleared image, which paintBackground
        // draws into through the scale transform.
        background = juce::Image (juce::Image::ARGB, juce::roundToInt ((float) getWidth() * pixelScale),
                                  juce::roundToInt ((float) getHeight() * pixelScale), true);
        juce::Graphics picture (background);
        picture.addTransform (juce::AffineTransform::scale (pixelScale));
        paintBackground (picture);
        backgroundScale = pixelScale;
        backgroundDirty = false;
    }

    // Scales the image back by 1/3 in that example, so it covers the page exactly at full
    // resolution.
    g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / backgroundScale));
}

//==============================================================================
bool GuiPage::isMenuClick (const juce::MouseEvent& e) noexcept
{
    // A right click or any click with shift, ctrl or alt held opens the settings menu.
    return e.mods.isPopupMenu() || e.mods.isShiftDown() || e.mods.isCtrlDown() || e.mods.isAltDown();
}

void GuiPage::mouseDown (const juce::MouseEvent& e)
{
    if (isMenuClick (e))
        openSettingsMenu (e);
}

void GuiPage::openSettingsMenu (const juce::MouseEvent& click)
{
    editor.showSettingsMenu (*this, click.getScreenPosition());
}

bool GuiPage::isInMenuCorner (juce::Point<int> p) const noexcept
{
    // True only in the top-right square of side kMenuCorner.
    return p.x > getWidth() - kMenuCorner && p.y < kMenuCorner;
}

void GuiPage::drawMenuCorner (juce::Graphics& g) const
{
    const auto w = (float) getWidth(), corner = (float) kMenuCorner;
    g.setColour (juce::Colour (0x14FFFFFF));
    g.fillPath (CalderLookAndFeel::roundedBox ({ w - corner, 0.0f, corner, corner }, 2.0f));
    g.setColour (juce::Colour (0x80000000));

    for (int k = 0; k < 3; ++k)
        g.fillRect (w - 27.5f + 8.0f * (float) k + 3.0f, 12.5f, 5.0f, 5.0f);
}

// Does nothing here; each binding calls it whenever the user touches a knob or slider.
void GuiPage::showParameterValue (int, double) {}

void GuiPage::onEvent (int id, int value)
{
    if (id == EventIds::kRefreshDisplay)
    {
        // The background is marked dirty even for value 0. Only a positive value also refreshes
        // the controls, and Colorable::onEvent then repaints with the new image.
        backgroundDirty = true;

        if (value > 0)
        {
            refreshAllControls();
            applyKnobSettings();
        }
    }
    else if (id == EventIds::kParamChanged)
    {
        for (int i = 0; i < kNumControls; ++i)
        {
            const auto& c = controls[(size_t) i];

            // value is the changed parameter's index, and every slot bound to it is refreshed.
            if (c.knobParameter == value || c.sliderParameter == value || c.choiceParameter == value)
                refreshControl (i);
        }
    }

    Colorable::onEvent (id, value);
}

//==============================================================================
void GuiPage::callAfterDelay (std::function<void()> f, int delayMs, int key)
{
    // A nonzero key replaces any pending call with the same key; key 0 never replaces anything.
    if (key != 0)
        delayedCalls.erase (std::remove_if (delayedCalls.begin(), delayedCalls.end(), [key] (auto& c) { return c.key == key; }),
                            delayedCalls.end());

    // A negative delay counts as 0, so the call runs at the next tick.
    delayedCalls.push_back ({ std::move (f), juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, delayMs), key });
    scheduleTimer();
}

void GuiPage::scheduleTimer()
{
    auto interval = kTimerIntervalMs;
    const auto now = juce::Time::getMillisecondCounter();

    for (auto& call : delayedCalls)
        interval = juce::jmin (interval, juce::jmax (1, (int) (call.dueMs - now)));

    startTimer (interval);
}

void GuiPage::runDueCalls()
{
    const auto now = juce::Time::getMillisecondCounter();
    std::vector<std::function<void()>> due;

    for (auto it = delayedCalls.begin(); it != delayedCalls.end();)
    {
        // The signed difference survives the counter wrapping: due 0xFFFFFFF0 and now 0x10 give
        // 32, so the call is due.
        if ((juce::int32) (now - it->dueMs) >= 0)
        {
            // Due calls are collected first, so a call that schedules another one cannot
            // invalidate this loop.
            due.push_back (std::move (it->function));
            it = delayedCalls.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // A call may close the page (a page switch): nothing of it is touched after that.
    const SafePointer<GuiPage> self (this);

    for (auto& f : due)
    {
        if (self == nullptr)
            return;

        if (f)
            f();
    }
}

void GuiPage::timerCallback()
{
    const SafePointer<GuiPage> self (this);
    runDueCalls();

    // If a call closed the page, nothing of it may be touched after this point.
    if (self == nullptr)
        return;

    flushPendingRepaint();
    // Restarts the timer whether or not calls wait, so pending repaints keep being flushed.
    scheduleTimer();
}

//==============================================================================
SectionPage::SectionPage (VorlaPulsorAudioProcessorEditor& e, const juce::String& name, int slot)
    : GuiPage (e, name), slotIndex (slot)
{
    // An opaque page tells JUCE it need not paint what lies behind it.
    setOpaque (true);
}

int SectionPage::parameterOffset() const noexcept
{
    // Each slot owns a block of kParamsPerBlock parameters; slot 2 starts at 2 × kParamsPerBlock.
    return slotIndex * ParamLayout::kParamsPerBlock;
}

void SectionPage::retire()
{
    retired = true;
    // The page stops listening first, so no event refreshes it while it is hidden and prepared for
    // the change.
    EventListener::setEnabled (false);
    setEnabled (false);
    setVisible (false);
    prepareForTypeChange();
}
