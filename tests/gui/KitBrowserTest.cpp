// The kit panel of the mixer: arrows, the list, saving and loading kits, files dropped onto the
// editor, and how the panel looks.

#include "AudioFileBytes.h"
#include "EditorFixture.h"

#include "kits/KitLibrary.h"
#include "plugin/PluginState.h"
#include "voices/sample/SampleSlot.h"

namespace
{
using GuiHarness::Mouse;

// The fixture prepares the processor at 48 kHz with 256-sample blocks, waits for texture builds,
// opens the editor and ticks it once so queued events are shown, then pumps 30 ms.
class Kits : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        processor.waitForTextureBuilds();
        open().tick();
        GuiHarness::pump (30);
    }

    KitBrowser& browser() { return mixer().getKitBrowser(); }

    // Returns the serialised plugin state. The tests compare these blocks with == to tell whether
    // a load or a drop changed anything.
    juce::MemoryBlock state()
    {
        juce::MemoryBlock block;
        PluginState::write (processor, block);
        return block;
    }

    juce::String factoryName (int i) const { return KitLibrary::listKits()[(size_t) i].name; }

    /** A short 16-bit WAV of a sine, in the test's home. */
    juce::File writeWav (const juce::String& name)
    {
        // The file holds 9600 mono samples at 48 kHz, which is 0.2 s of a 330 Hz sine at amplitude
        // 0.8, written as 16-bit.
        const auto bytes = AudioFileBytes::wav (AudioFileBytes::sine (1, 9600, 330.0, 48000.0, 0.8f), 48000.0, 16);
        const auto file = home.getFolder().getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return file;
    }

    /** The editor position of a point inside mixer row i. */
    juce::Point<int> inRow (int i)
    {
        // The row's centre is in mixer coordinates; it is converted to the editor's coordinates
        // because drops are given as editor positions.
        const auto centre = mixer().getRow (i).getBounds().getCentre();
        return editor->getLocalPoint (&mixer(), centre);
    }
};

TEST_F (Kits, TheArrowsStepThroughTheKitsAndWrapRound)
{
    // The walk starts from "default kit". Next goes to factory kit 0, then kit 1; previous twice
    // goes 1 → 0 → the last factory kit, which shows the wrap.
    EXPECT_EQ (browser().shownName(), "default kit");

    // The buttons are found by child index, previous at 0 and next at 1, so reordering the
    // browser's children breaks this test.
    auto& next = *dynamic_cast<VorlaTextButton*> (browser().getChildComponent (1));
    auto& previous = *dynamic_cast<VorlaTextButton*> (browser().getChildComponent (0));

    mouse->click (next, Mouse::centreOf (next));
    EXPECT_EQ (processor.getKitName(), factoryName (0));
    EXPECT_EQ (browser().shownName(), factoryName (0));

    mouse->click (next, Mouse::centreOf (next));
    EXPECT_EQ (processor.getKitName(), factoryName (1));

    mouse->click (previous, Mouse::centreOf (previous));
    mouse->click (previous, Mouse::centreOf (previous));
    EXPECT_EQ (processor.getKitName(), factoryName (KitLibrary::numFactoryKits() - 1));

    // The kit is the whole instrument: its types reach the mixer's rows.
    EXPECT_EQ (mixer().getRow (0).getTypeChooser().getSelectedText(), DrumType::name (processor.getModel().slotTable.type (0)));
}

TEST_F (Kits, TheListLoadsAKitAndSavedKitsJoinIt)
{
    // The list opens as a popup menu, so the test waits for it, presses the item through
    // accessibility, and waits for the kit to load.
    mouse->click (browser(), browser().nameArea().getCentre().toFloat());
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("Trap Sub"));
    ASSERT_TRUE (GuiHarness::pumpUntil ([this] { return processor.getKitName() == "Trap Sub"; }));

    // Changing parameter 3 makes "my trap" differ from Trap Sub and from the first kit, so the
    // later state comparisons can tell them apart.
    processor.setParameterValue (3, 0.25);
    ASSERT_TRUE (browser().saveAs ("my trap"));
    EXPECT_TRUE (KitLibrary::userKitFile ("my trap").existsAsFile());
    EXPECT_EQ (browser().shownName(), "my trap");
    const auto saved = state();

    ASSERT_TRUE (browser().load (KitLibrary::listKits().front()));
    // Loading another kit changes the state; choosing "my trap" from the list afterwards restores
    // it exactly, which shows the saved kit joined the list.
    EXPECT_FALSE (state() == saved);

    mouse->click (browser(), browser().nameArea().getCentre().toFloat());
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("my trap"));
    ASSERT_TRUE (GuiHarness::pumpUntil ([this] { return processor.getKitName() == "my trap"; }));
    EXPECT_TRUE (state() == saved);
}

TEST_F (Kits, AKitFileDroppedOnTheEditorLoadsAndABadOneChangesNothing)
{
    ASSERT_TRUE (browser().load (KitLibrary::listKits()[2]));
    ASSERT_TRUE (browser().saveAs ("dropped"));
    const auto kitFile = KitLibrary::userKitFile ("dropped");
    const auto expected = state();

    // The test switches to a different kit before the drop, so restoring expected proves the
    // dropped file was loaded.
    ASSERT_TRUE (browser().load (KitLibrary::listKits()[5]));
    EXPECT_TRUE (editor->isInterestedInFileDrag ({ kitFile.getFullPathName() }));
    editor->filesDropped ({ kitFile.getFullPathName() }, 200, 300);
    EXPECT_TRUE (state() == expected);

    const auto bad = home.getFolder().getChildFile ("broken.pulsorkit");
    // The XML is cut off, so loading fails. The drop returns false, the problem text names the
    // file, and the state stays as it was.
    ASSERT_TRUE (bad.replaceWithText ("<Pulsor param_0=\"0.5\""));
    EXPECT_FALSE (editor->dropFile (bad, { 200, 300 }));
    EXPECT_TRUE (browser().getLastProblem().contains ("broken.pulsorkit")) << browser().getLastProblem();
    EXPECT_TRUE (state() == expected);

    const auto text = home.getFolder().getChildFile ("notes.txt");
    ASSERT_TRUE (text.replaceWithText ("hello"));
    // A text file is refused outright, even when it is dropped over a mixer row.
    EXPECT_FALSE (editor->isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_FALSE (editor->dropFile (text, inRow (1)));
    EXPECT_TRUE (state() == expected);
}

TEST_F (Kits, AWavDroppedOnARowMakesASampleSlotThatPlaysIt)
{
    // The upper-case extension is still accepted as a WAV.
    const auto wav = writeWav ("Hit.WAV");
    ASSERT_TRUE (editor->isInterestedInFileDrag ({ wav.getFullPathName() }));

    // Beside the rows it goes nowhere.
    const auto before = state();
    // The point (20, 300) in mixer coordinates lies beside the rows, so the drop is refused and
    // the state is unchanged.
    EXPECT_FALSE (editor->dropFile (wav, editor->getLocalPoint (&mixer(), juce::Point<int> (20, 300))));
    EXPECT_TRUE (state() == before);

    ASSERT_EQ (processor.getModel().slotTable.type (4), DrumType::kHiHat);
    editor->filesDropped ({ wav.getFullPathName() }, inRow (4).x, inRow (4).y);

    EXPECT_EQ (processor.getModel().slotTable.type (4), DrumType::kSample);
    auto* slot = processor.getEngine().getSlot (4).getContentsAs<SampleSlot>();
    ASSERT_NE (slot, nullptr);
    // The sample loads in the background, so the test waits up to 10 s; the tick then brings the
    // row's type chooser up to date.
    ASSERT_TRUE (slot->waitUntilIdle (10000));
    EXPECT_TRUE (slot->isLoaded());
    editor->tick();
    EXPECT_EQ (mixer().getRow (4).getTypeChooser().getSelectedText(), "sample");

    juce::AudioBuffer<float> buffer (ThudraSynthesizer::kNumOutputChannels, 256);
    juce::MidiBuffer midi;
    // The first block carries the note-on and the second is empty. The magnitude is measured on
    // the second block's output, so the sample is still sounding one block later.
    midi.addEvent (juce::MidiMessage::noteOn (1, 48 + processor.getModel().slotTable.firstNote (4), 1.0f), 0);
    processor.processBlock (buffer, midi);
    midi.clear();
    processor.processBlock (buffer, midi);

    // With two channels per bus, this is the first channel of slot 4's bus.
    const auto bus = 2 * (ThudraSynthesizer::kFirstSlotBus + 4);
    EXPECT_GT (buffer.getMagnitude (bus, 0, 256), 0.05f) << "the slot plays the dropped sample";
}

// This test only writes PNGs for looking at; nothing is compared with a golden. The 100 ms pump
// lets the open menu paint.
TEST_F (Kits, LookWithAKitAndWithTheListOpen)
{
    ASSERT_TRUE (browser().load (KitLibrary::listKits()[4]));
    editor->tick();
    GuiHarness::pump (30);
    GuiHarness::writePng (GuiHarness::snapshot (*editor), "editor-kit");

    mouse->click (browser(), browser().nameArea().getCentre().toFloat());
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    GuiHarness::pump (100);

    GuiHarness::writePng (GuiHarness::snapshotWithWindows (*editor), "editor-kit-list");
}
} // namespace
