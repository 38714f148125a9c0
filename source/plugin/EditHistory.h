#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class VorlaPulsorAudioProcessor;

/**
    The undo and redo history of the edits made in an instance's editor. It belongs to the
    processor, so it outlives the editor window, and it is not part of the state.

    Two kinds of step:
    - a parameter gesture (from beginChangeGesture to endChangeGesture of one host parameter):
      the parameter's value before and after, undone by writing that value back through the
      host parameter, as one gesture, so that hosts see it;
    - any other edit (a type change, a pattern or shape edit, a sample, transient or kit load),
      bracketed by beginEdit and endEdit: the state document before and after, undone by
      loading that document between two blocks through the processor's kit gate.

    Documents are kept as pieces: lines longer than kSharedLineBytes (the embedded samples) are
    shared by every document of the history that holds the same line, so that a kit with large
    samples costs about its parameters, shapes and patterns per step.

    The history holds at most kMaxSteps steps and kMaxBytes of documents; the oldest steps go
    first, and a step that alone exceeds the bytes is not kept. Everything here runs on the
    message thread; the audio thread never sees the history.
*/
class EditHistory : private juce::AudioProcessorListener
{
public:
    static constexpr int kMaxSteps = 100;
    static constexpr size_t kMaxBytes = (size_t)64 * 1024 * 1024;
    static constexpr size_t kSharedLineBytes = 4096;

    explicit EditHistory (VorlaPulsorAudioProcessor& processor);
    ~EditHistory() override;

    /** Opens an edit: the document as it is now is what undo restores. Pairs nest; the
        outermost pair makes one step, and parameter gestures inside it are part of it. Edits
        before the slots are first built are not recorded (writing the document would build
        them). */
    void beginEdit();

    /** Closes an edit: a step is recorded when the document changed. */
    void endEdit();

    /** beginEdit for the lifetime of the object, endEdit at its end. */
    class ScopedEdit
    {
    public:
        explicit ScopedEdit (EditHistory& h)
            : history (h) { history.beginEdit(); }
        ~ScopedEdit() { history.endEdit(); }

    private:
        EditHistory& history;
        JUCE_DECLARE_NON_COPYABLE (ScopedEdit)
    };

    bool canUndo() const noexcept;
    bool canRedo() const noexcept;

    /** Restores the instrument as it was before the last step; false when there is nothing to
        undo or an edit is still open. */
    bool undo();

    /** Carries out the step undone last again; false when there is none. */
    bool redo();

    /** Forgets every step (and an edit that is open now). */
    void clear();

    int getNumUndoSteps() const noexcept { return (int) undoSteps.size(); }
    int getNumRedoSteps() const noexcept { return (int) redoSteps.size(); }

    /** The bytes of the documents the history holds, each shared piece counted once. */
    size_t getBytesHeld() const;

private:
    class Document;

    struct Step
    {
        int parameter = -1; // a parameter gesture's index; −1 for an edit of the document
        float valueBefore = 0.0f, valueAfter = 0.0f;
        std::shared_ptr<const Document> before, after;
    };

    std::shared_ptr<const Document> capture (const std::shared_ptr<const Document>& likely);
    std::shared_ptr<const std::string> share (std::string_view line);
    void record (Step step);
    void apply (const Step& step, bool before);
    void dropOldSteps();

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
    bool isOurs() const;

    VorlaPulsorAudioProcessor& processor;
    std::deque<Step> undoSteps, redoSteps;

    int openEdits = 0;
    std::shared_ptr<const Document> openBefore;
    std::vector<std::pair<int, float>> openGestures; // parameter, value at the gesture's start
    bool applying = false;

    // The long lines of the documents held, to share between them.
    std::vector<std::weak_ptr<const std::string>> sharedLines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
