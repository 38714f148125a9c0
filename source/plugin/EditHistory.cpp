/*
 * Records the editor's edits as undo steps in two ways: it listens to the processor's parameter
 * gestures, and it snapshots the state document around beginEdit/endEdit pairs. capture writes the
 * document and splits it into Document pieces, passing long lines to share, which returns an
 * identical line already held. record pushes a step, clears redo and trims the history by count
 * and bytes. undo and redo move a step between the two deques, and apply writes it back with
 * applying set, so the gestures and edits that the write itself raises are not recorded.
 */
#include "EditHistory.h"

#include "PluginState.h"
#include "VorlaPulsorAudioProcessor.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

//==============================================================================
/** A state document as a chain of pieces: runs of short lines of its own, and long lines that
    may be shared with other documents. */
class EditHistory::Document
{
public:
    // Joined in order, the pieces give the document's bytes; a long-line piece may also belong to
    // other documents.
    std::vector<std::shared_ptr<const std::string>> pieces;

    // Compares piece by piece without joining them; text longer than all the pieces together fails
    // at the final empty check.
    bool equals (std::string_view text) const noexcept
    {
        for (auto& piece : pieces)
        {
            if (text.substr (0, piece->size()) != *piece)
                return false;

            text.remove_prefix (piece->size());
        }

        return text.empty();
    }

    juce::MemoryBlock bytes() const
    {
        juce::MemoryBlock block;

        for (auto& piece : pieces)
            block.append (piece->data(), piece->size());

        return block;
    }
};

//==============================================================================
EditHistory::EditHistory (VorlaPulsorAudioProcessor& p)
    : processor (p)
{
    // Registration is what routes gesture begin and end calls here; the destructor removes it.
    processor.addListener (this);
}

EditHistory::~EditHistory()
{
    processor.removeListener (this);
}

bool EditHistory::isOurs() const
{
    // Edits come from the editor; a gesture begun on another thread is nobody's edit here.
    return ! applying && juce::MessageManager::existsAndIsCurrentThread();
}

//==============================================================================
void EditHistory::beginEdit()
{
    // Only the outermost beginEdit captures: with two nested pairs, the inner begin just raises
    // the count from 1 to 2.
    if (openEdits++ > 0)
        return;

    // Writing the document of an instrument not built yet would build it: an edit before the
    // first prepareToPlay or state load is not recorded.
    if (applying || ! processor.getEngine().areSlotsBuilt())
        openBefore = nullptr;
    else
        openBefore = capture (undoSteps.empty() ? nullptr : undoSteps.back().after);
}

void EditHistory::endEdit()
{
    // An unmatched endEdit does nothing, and only the call that brings the count back to 0 goes on
    // to record.
    if (openEdits == 0 || --openEdits > 0)
        return;

    // Moved out, so openBefore is null again before the next edit opens.
    const auto before = std::move (openBefore);

    // Cleared while open, or opened by an undo: nothing to record.
    if (before == nullptr || applying)
        return;

    const auto after = capture (before);

    // capture returns before itself when the text is unchanged, so equal pointers mean the edit
    // changed nothing.
    if (after != before)
        record ({-1, 0.0f, 0.0f, before, after});
}

void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    // Inside an edit of the document a gesture is part of that edit.
    if (! isOurs() || openEdits > 0)
        return;

    // A second begin for a parameter that is already open keeps the value from the first.
    for (auto& [parameter, value] : openGestures)
        if (parameter == index)
            return;

    openGestures.emplace_back (index, processor.getParameterValue (index));
}

void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (! isOurs())
        return;

    for (auto it = openGestures.begin(); it != openGestures.end(); ++it)
    {
        if (it->first != index)
            continue;

        const auto before = it->second;
        const auto after = processor.getParameterValue (index);
        openGestures.erase (it);

        // Compared bit by bit: a change between 0.0 and −0.0 counts, and a NaN that stays the same
        // does not.
        if (std::memcmp (&before, &after, sizeof (float)) != 0)
            record ({index, before, after, nullptr, nullptr});

        return;
    }
}

//==============================================================================
std::shared_ptr<const EditHistory::Document> EditHistory::capture (const std::shared_ptr<const Document>& likely)
{
    juce::MemoryBlock bytes;
    PluginState::write (processor, bytes);
    // A view into bytes, which lives only until capture returns; the pieces copy what they keep.
    const std::string_view text (static_cast<const char*> (bytes.getData()), bytes.getSize());

    // Most edits begin where the last one ended, and many clicks change nothing.
    if (likely != nullptr && likely->equals (text))
        return likely;

    // Short lines gather into one run piece from runStart to position; each line of
    // kSharedLineBytes or more, newline included, ends the run and becomes its own shared piece.
    auto document = std::make_shared<Document>();
    size_t runStart = 0, position = 0;

    const auto endRun = [&]
    {
        if (position > runStart)
            document->pieces.push_back (std::make_shared<const std::string> (text.substr (runStart, position - runStart)));
    };

    while (position < text.size())
    {
        const auto newline = text.find ('\n', position);
        // A last line without a newline ends at the end of the text.
        const auto lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;

        // Lines of 10, 5000 and 3 bytes give three pieces: the 10-byte run, the shared 5000-byte
        // line, and the 3-byte run.
        if (lineEnd - position >= kSharedLineBytes)
        {
            endRun();
            document->pieces.push_back (share (text.substr (position, lineEnd - position)));
            runStart = lineEnd;
        }

        position = lineEnd;
    }

    // Flushes the short lines after the last long one; an empty text gives a document with no
    // pieces.
    endRun();
    return document;
}

std::shared_ptr<const std::string> EditHistory::share (std::string_view line)
{
    // Linear search over long lines that some document still holds; expired entries are skipped
    // here and pruned in dropOldSteps.
    for (auto& weak : sharedLines)
        if (auto held = weak.lock(); held != nullptr && *held == line)
            return held;

    auto shared = std::make_shared<const std::string> (line);
    sharedLines.push_back (shared);
    return shared;
}

void EditHistory::record (Step step)
{
    // A new step discards the steps that redo could have restored.
    redoSteps.clear();
    undoSteps.push_back (std::move (step));
    dropOldSteps();
}

void EditHistory::dropOldSteps()
{
    while ((int) undoSteps.size() > kMaxSteps)
        undoSteps.pop_front();

    // Checked after the count limit; this loop empties the deque when the newest step alone
    // exceeds kMaxBytes.
    while (! undoSteps.empty() && getBytesHeld() > kMaxBytes)
        undoSteps.pop_front();

    // Dropping steps may release the last owner of a long line, and its weak entry then goes so
    // share stops scanning it.
    sharedLines.erase (std::remove_if (sharedLines.begin(), sharedLines.end(), [] (auto& weak)
                                       { return weak.expired(); }),
                       sharedLines.end());
}

size_t EditHistory::getBytesHeld() const
{
    // A piece that several documents or steps share is counted once, by address.
    std::unordered_set<const std::string*> counted;
    size_t total = 0;

    for (auto* steps : {&undoSteps, &redoSteps})
        for (auto& step : *steps)
            for (auto* document : {step.before.get(), step.after.get()})
                if (document != nullptr)
                    for (auto& piece : document->pieces)
                        if (counted.insert (piece.get()).second)
                            total += piece->size();

    return total;
}

//==============================================================================
bool EditHistory::canUndo() const noexcept
{
    return ! undoSteps.empty();
}

bool EditHistory::canRedo() const noexcept
{
    return ! redoSteps.empty();
}

bool EditHistory::undo()
{
    if (undoSteps.empty() || openEdits > 0)
        return false;

    // The step moves to the redo stack after it is applied, so redo later applies the after side
    // of the same step.
    auto step = std::move (undoSteps.back());
    undoSteps.pop_back();
    apply (step, true);
    redoSteps.push_back (std::move (step));
    return true;
}

bool EditHistory::redo()
{
    if (redoSteps.empty() || openEdits > 0)
        return false;

    auto step = std::move (redoSteps.back());
    redoSteps.pop_back();
    apply (step, false);
    undoSteps.push_back (std::move (step));
    return true;
}

void EditHistory::apply (const Step& step, bool before)
{
    // Set for the whole of apply, so isOurs, beginEdit and endEdit record nothing the write
    // raises; restored on return.
    const juce::ScopedValueSetter<bool> applyingNow (applying, true);

    if (step.parameter >= 0)
    {
        // Written as a gesture, so that a host records it as it records the user's.
        auto* parameter = processor.getParameters()[step.parameter];
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (before ? step.valueBefore : step.valueAfter);
        parameter->endChangeGesture();
        return;
    }

    // The whole document is joined from its pieces and loaded through switchKit.
    const auto bytes = (before ? step.before : step.after)->bytes();
    processor.switchKit (bytes.getData(), (int) bytes.getSize());
}

void EditHistory::clear()
{
    undoSteps.clear();
    redoSteps.clear();
    openBefore.reset();
    openGestures.clear();
    // With no steps left, no document holds a long line, so the weak list goes too.
    sharedLines.clear();
}
