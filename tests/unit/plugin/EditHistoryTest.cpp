// The edit history: undo and redo of every kind of edit bring back the state document byte for
// byte, a new edit drops what could be redone, the history stays within its bounds, and a state
// the host loads clears it.

#include "VoiceTestSupport.h"
#include "kits/KitLibrary.h"
#include "plugin/PluginState.h"
#include "plugin/VorlaPulsorAudioProcessor.h"
#include "voices/morpha/MorphaSlot.h"
#include "voices/sample/SampleSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kMorphaSlot = 6;
constexpr int kSampleSlot = 7;

std::string document (VorlaPulsorAudioProcessor& p)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    return state.toString().toStdString();
}

/** Equal documents, or where the first difference lies (the documents are too long to print). */
::testing::AssertionResult sameDocument (const std::string& actual, const std::string& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();

    const auto at = (size_t) (std::mismatch (actual.begin(), actual.begin() + (long) std::min (actual.size(), expected.size()), expected.begin()).first
                             - actual.begin());
    const auto from = at < 40 ? 0 : at - 40;
    return ::testing::AssertionFailure() << "documents of " << actual.size() << " and " << expected.size() << " bytes differ at " << at
                                         << ":\n  " << actual.substr (from, 120) << "\n  " << expected.substr (from, 120);
}

class EditHistoryTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);

        // A Morpha slot and a sample slot playing a sample, so that every kind of edit has
        // something to change; made before the history watches.
        setType (kMorphaSlot, DrumType::kMorpha);
        setType (kSampleSlot, DrumType::kSample);
        sampleSlot()->load (sampleOf (7));
        history().clear();
    }

    EditHistory& history() { return processor.getEditHistory(); }

    void setType (int slot, int type)
    {
        processor.getModel().slotTable.setType (slot, type);
        processor.getModel().aggregator->publish (EventIds::kSlotTypesChanged, slot);
    }

    SampleSlot* sampleSlot() { return processor.getEngine().getSlot (kSampleSlot).getContentsAs<SampleSlot>(); }
    MorphaSlot* morphaSlot() { return processor.getEngine().getSlot (kMorphaSlot).getContentsAs<MorphaSlot>(); }

    static ThumpData sampleOf (uint32_t seed)
    {
        return ThumpData::fromBytes ({}, VoiceTestSupport::makeWav (VoiceTestSupport::noiseHit (4000, 0.8f, seed)), {});
    }

    /** A knob's drag: one gesture of several values. */
    void dragParameter (int index, std::initializer_list<float> values)
    {
        auto* parameter = processor.getParameters()[index];
        parameter->beginChangeGesture();

        for (auto v : values)
            parameter->setValueNotifyingHost (v);

        parameter->endChangeGesture();
    }

    void edit (const std::function<void()>& change)
    {
        const EditHistory::ScopedEdit scope (history());
        change();
    }

    VorlaPulsorAudioProcessor processor;
};

struct EditKind
{
    const char* name;
    std::function<void (EditHistoryTest&)> make;
};
} // namespace

TEST_F (EditHistoryTest, UndoAndRedoOfEveryKindOfEditBringBackTheDocumentByteForByte)
{
    const std::vector<EditKind> kinds{
        {"parameter gesture", [] (EditHistoryTest& t)
         { t.dragParameter (12, {0.2f, 0.31f, 0.77f}); }},
        {"type change", [] (EditHistoryTest& t)
         { t.edit ([&]
                   { t.setType (2, DrumType::kSnare); }); }},
        {"pattern edit",
         [] (EditHistoryTest& t)
         {
             t.edit ([&]
                     { t.processor.getModel().sequencer.setTrig (SequencerSettings::stepIndex (2, 4, 3), true); });
         }},
        {"shape edit",
         [] (EditHistoryTest& t)
         {
             t.edit (
                 [&]
                 {
                     auto shape = t.morphaSlot()->getAmpShape();
                     shape[4] += 0.125;
                     t.morphaSlot()->setAmpShape (shape);
                 });
         }},
        {"sample envelope edit",
         [] (EditHistoryTest& t)
         {
             t.edit (
                 [&]
                 {
                     auto shape = t.sampleSlot()->getSampleShape();
                     shape[3] = 0.5;
                     t.sampleSlot()->applySampleShape (shape);
                 });
         }},
        {"sample load", [] (EditHistoryTest& t)
         { t.edit ([&]
                   { t.sampleSlot()->load (sampleOf (11)); }); }},
        {"kit load",
         [] (EditHistoryTest& t)
         { t.edit ([&]
                   { KitLibrary::loadKit (t.processor, KitLibrary::listKits()[3]); }); }},
    };

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        history().clear();

        const auto before = document (processor);
        kind.make (*this);
        const auto after = document (processor);
        ASSERT_NE (after, before) << "the edit changed nothing";
        ASSERT_EQ (history().getNumUndoSteps(), 1);

        ASSERT_TRUE (history().undo());
        EXPECT_TRUE (sameDocument (document (processor), before));
        EXPECT_FALSE (history().canUndo());
        EXPECT_TRUE (history().canRedo());

        ASSERT_TRUE (history().redo());
        EXPECT_TRUE (sameDocument (document (processor), after));
        EXPECT_TRUE (history().canUndo());
        EXPECT_FALSE (history().canRedo());

        // Undo and redo themselves are no steps.
        EXPECT_EQ (history().getNumUndoSteps(), 1);
    }
}

TEST_F (EditHistoryTest, StepsUndoInOrderAndANewEditDropsTheRedoTail)
{
    std::vector<std::string> documents{document (processor)};

    dragParameter (60, {0.9f});
    documents.push_back (document (processor));
    edit ([&]
          { setType (1, DrumType::kTom); });
    documents.push_back (document (processor));
    dragParameter (1000, {0.1f, 0.2f});
    documents.push_back (document (processor));
    ASSERT_EQ (history().getNumUndoSteps(), 3);

    for (int k = 2; k >= 0; --k)
    {
        ASSERT_TRUE (history().undo());
        EXPECT_TRUE (sameDocument (document (processor), documents[(size_t) k])) << "after undoing to step " << k;
    }

    EXPECT_FALSE (history().undo());
    ASSERT_TRUE (history().redo());
    EXPECT_TRUE (sameDocument (document (processor), documents[1]));
    EXPECT_EQ (history().getNumRedoSteps(), 2);

    // Another edit here: what was undone cannot come back.
    dragParameter (61, {0.4f});
    EXPECT_FALSE (history().canRedo());
    EXPECT_FALSE (history().redo());
    ASSERT_TRUE (history().undo());
    EXPECT_TRUE (sameDocument (document (processor), documents[1]));
}

TEST_F (EditHistoryTest, EditsThatChangeNothingAndNestedEditsMakeNoExtraSteps)
{
    // A press without a move, and a gesture that ends where it began.
    edit ([] {});
    dragParameter (12, {0.5f, processor.getParameterValue (12)});
    EXPECT_EQ (history().getNumUndoSteps(), 0);

    // A drop on a row: a type change and a sample load inside it, one step.
    const auto before = document (processor);
    edit (
        [&]
        {
            edit ([&]
                  { setType (3, DrumType::kSample); });
            processor.getEngine().getSlot (3).getContentsAs<SampleSlot>()->load (sampleOf (3));
            dragParameter (150, {0.3f});
        });
    ASSERT_EQ (history().getNumUndoSteps(), 1);
    ASSERT_TRUE (history().undo());
    EXPECT_TRUE (sameDocument (document (processor), before));
}

TEST_F (EditHistoryTest, TheHistoryKeepsAtMostItsStepsAndItsBytes)
{
    for (int k = 0; k < EditHistory::kMaxSteps + 20; ++k)
        dragParameter (12, { (float) (k % 2) * 0.5f + 0.25f });

    EXPECT_EQ (history().getNumUndoSteps(), EditHistory::kMaxSteps);

    // Document steps of a kit with a sample: the sample's line is held once for all of them.
    history().clear();

    for (int k = 0; k < 20; ++k)
        edit ([&]
              { processor.getModel().sequencer.setTrig (k, true); });

    EXPECT_EQ (history().getNumUndoSteps(), 20);
    const auto documentBytes = document (processor).size();
    const auto sampleLine = 4 * ((sampleSlot()->getStateBytes()->getSize() + 2) / 3);
    EXPECT_LT (history().getBytesHeld(), 21 * (documentBytes - sampleLine) + 2 * sampleLine) << "the sample is not held once";
    EXPECT_LE (history().getBytesHeld(), EditHistory::kMaxBytes);

    // Each load brings a sample of its own (about 2 MB in the document): the bytes fill, and
    // the oldest steps go.
    history().clear();
    constexpr int kLoads = 45;

    for (int k = 0; k < kLoads; ++k)
    {
        const auto wav = VoiceTestSupport::makeWav (VoiceTestSupport::noiseHit (500'000, 0.8f, (uint32_t)(100 + k)));
        edit ([&]
              { ASSERT_TRUE (sampleSlot()->load (ThumpData::fromBytes ({}, wav, {}))); });
        ASSERT_LE (history().getBytesHeld(), EditHistory::kMaxBytes) << "after load " << k;
    }

    EXPECT_LT (history().getNumUndoSteps(), kLoads);
    EXPECT_GT (history().getNumUndoSteps(), kLoads / 2);

    // What is left still undoes to the documents it was made from.
    const auto last = document (processor);
    ASSERT_TRUE (history().undo());
    ASSERT_TRUE (history().redo());
    EXPECT_TRUE (sameDocument (document (processor), last));
}

TEST_F (EditHistoryTest, AStateTheHostLoadsClearsTheHistory)
{
    dragParameter (12, {0.9f});
    ASSERT_TRUE (history().canUndo());

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    processor.setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_FALSE (history().canUndo());
    EXPECT_FALSE (history().canRedo());
}
