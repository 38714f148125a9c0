#pragma once

#include "SplinePointChain.h"
#include "editor/Colorable.h"
#include "plugin/EditHistory.h"

#include <functional>
#include <optional>

/**
    After an edit the shape is written at once; this writes it once more a second later (and,
    when edits went on meanwhile, half a second after that), so the last state of a quick
    gesture is surely stored. Message thread.
*/
class UpdateParamsFromPointsTimer : private juce::Timer
{
public:
    static constexpr int kFirstDelayMs = 1000;
    static constexpr int kAgainDelayMs = 500;

    explicit UpdateParamsFromPointsTimer (std::function<void()> writeBack);
    ~UpdateParamsFromPointsTimer() override { stopTimer(); }

    /** Starts the delay, or marks another round when it runs already. */
    void arm();

    bool isArmed() const noexcept { return isTimerRunning(); }

    /** What the timer runs when it fires. */
    void fire();

private:
    void timerCallback() override { fire(); }

    std::function<void()> writeBack;
    bool pending = false;
};

/**
    Where an editor reads and writes its shape: the slot's copy, behind the slot's own lock, so
    that the state and the curve builders never see half an edit. Message thread.
*/
struct SplineShapeAccess
{
    std::function<SplineShape()> read;
    std::function<void (const SplineShape&)> write;

    /** Where a press-drag-release and a menu's edit each become one undoable step; none when
        null. */
    EditHistory* history = nullptr;
};

/**
    The component in which a spline shape is drawn: points (squares) and control points
    (circles) are dragged, double-clicks add, convert and remove them, a right click on a
    handle opens the point menu ("delete", "Add Linear after", ...) and on empty space the
    editor menu ("normalize", "randomize current points").

    The shape lives in a SplinePointChain built from the stored shape when the editor is made
    (an unusable one becomes the default shape, which is stored). Every edit is written back
    through the access at once and once more by the UpdateParamsFromPointsTimer; after each
    write-back of a showing editor the change function tells the owner, which renders the curve.
    Message thread.
*/
class SplineOscillatorEditor : public Colorable
{
public:
    /** Point menu items. */
    enum MenuItem
    {
        kDelete = 1,
        kAddLinear,
        kAddQuadratic,
        kAddCubic,
        kNormalise = 10,
        kRandomise
    };

    static constexpr float kPointReachPx = 5.0f;
    static constexpr float kControlReachPx = 4.0f;
    static constexpr float kBarThicknessPx = 10.0f;
    static constexpr float kInsetPx = 6.0f;

    SplineOscillatorEditor (const juce::String& name, std::shared_ptr<EventAggregator> aggregator, SplineShapeAccess access,
                            const juce::Font& labelFont);
    ~SplineOscillatorEditor() override;

    //==============================================================================
    /** Each point shows the value-text function's text for its level (0 top, 1 bottom). */
    void setValueLabels (bool on);
    void setValueTextFunction (std::function<juce::String (double level)> f);

    /** Text in the top-right corner, asked for at every paint. */
    void setLabelFunction (std::function<juce::String()> f);

    /** Called after every write-back while the editor is showing. */
    void setChangeFunction (std::function<void()> f);

    const SplinePointChain& getChain() const noexcept { return chain; }

    /** The texts paint shows now: the top-right label, and the value label of a point (empty
        when labels are off). */
    juce::String getCornerLabel() const;
    juce::String getValueLabel (int point) const;
    UpdateParamsFromPointsTimer& getWriteBackTimer() noexcept { return writeBackTimer; }

    /** The handle under the mouse, and the one last pressed. */
    std::optional<SplinePointChain::Target> getHovered() const noexcept { return hoveredHandle; }
    std::optional<SplinePointChain::Target> getPressed() const noexcept { return pressedHandle; }
    bool isHovered() const noexcept { return hovered; }

    //==============================================================================
    /** The point menu of a handle, and what choosing item id does (0: dismissed). */
    juce::PopupMenu createPointMenu (SplinePointChain::Target target) const;
    void handlePointMenuResult (SplinePointChain::Target target, int id);

    /** The editor menu, and what choosing item id does. */
    static juce::PopupMenu createEditorMenu();
    void handleEditorMenuResult (int id);

    /** Writes the chain into the stored shape and tells the owner. */
    void writeBack();

    /** Where the shape is drawn: the editor less kInsetPx all round, so that the squares of
        points on the edges show whole. */
    juce::Rectangle<float> shapeArea() const noexcept;

    /** Pixels of the editor ↔ shape coordinates. */
    juce::Point<float> toPixels (double x, double y) const noexcept;
    juce::Point<double> toShape (juce::Point<float> pixels) const noexcept;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    struct BarDrag
    {
        SplinePointChain::Target target;
    };

    std::optional<SplinePointChain::Target> hitTest (juce::Point<float> pixels) const;
    juce::Rectangle<float> barOf (SplinePointChain::Target target) const;
    void edited();
    void writeBackIfVisible();
    void beginGesture();
    void showMenu (juce::PopupMenu menu, juce::Point<int> screenPosition, std::function<void (int)> onResult);

    void paintBars (juce::Graphics&) const;
    void paintCurve (juce::Graphics&) const;
    void paintHandles (juce::Graphics&) const;
    void paintLabels (juce::Graphics&) const;

    SplineShapeAccess access;
    juce::Font labelFont;
    SplinePointChain chain;

    std::function<juce::String (double)> valueText;
    std::function<juce::String()> labelText;
    std::function<void()> onChange;
    bool valueLabels = false;

    bool hovered = false;
    std::optional<SplinePointChain::Target> hoveredHandle, pressedHandle;
    std::optional<BarDrag> barDrag;

    UpdateParamsFromPointsTimer writeBackTimer;

    // Open from a press to its release, or around a menu's edit.
    std::optional<EditHistory::ScopedEdit> gesture;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SplineOscillatorEditor)
};
