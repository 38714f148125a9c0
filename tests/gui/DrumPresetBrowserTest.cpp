// The preset browser at the head of every drum page: the slot's preset name, the arrows that step
// through the presets of its type and wrap round, the list with the user's presets, and how the
// header looks on each page.

#include "EditorFixture.h"

#include "kits/DrumPresetLibrary.h"
#include "pages/DrumPage.h"
#include "pages/PageSet.h"
#include "voices/tom/TomParameters.h"

namespace
{
using GuiHarness::Mouse;

class DrumPresetPages : public EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        processor.setRateAndBufferSizeDetails (44100.0, 256);
        processor.prepareToPlay (44100.0, 256);
        processor.waitForTextureBuilds();

        // The default kit, with a Morpha drum in slot 1 and a sample player in slot 2.
        for (auto [slot, type] : { std::pair { 1, (int) DrumType::kMorpha }, std::pair { 2, (int) DrumType::kSample } })
        {
            processor.getModel().slotTable.setType (slot, type);
            processor.getAggregator()->publish (EventIds::kSlotTypesChanged, slot);
        }

        editor = std::make_unique<VorlaPulsorAudioProcessorEditor> (processor, PageSet::factory());
        window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
        mouse = std::make_unique<Mouse> (*editor);
        editor->tick();
    }

    /** The page of a slot, as the editor shows it after its next tick. */
    DrumPage& page (int slot)
    {
        if (editor->getDrumPage() == nullptr || editor->getDrumPage()->getSlotIndex() != slot)
            mouse->click (mixer().getRow (slot).getSelectButton(), { 10, 10 });

        editor->tick();
        auto* shown = dynamic_cast<DrumPage*> (editor->getDrumPage());
        EXPECT_NE (shown, nullptr);
        return *shown;
    }

    juce::String presetName (int type, int i) { return DrumPresetLibrary::listPresets (type)[(size_t) i].name; }
};

struct PageCase
{
    int slot, type;
    const char* id;
};

// The default kit: kicks in 0 (and 1, 2, here Morpha and sample), hi-hats in 3 and 4, toms in 5 to
// 7, a snare in 8, a cymbal in 9.
const PageCase kPages[] = {
    { 0, DrumType::kKick, "MainGuiPage" },  { 3, DrumType::kHiHat, "HihatPage" },   { 5, DrumType::kTom, "TomPage" },
    { 8, DrumType::kSnare, "SnarePage" },   { 9, DrumType::kCymbal, "CymbalPage" }, { 1, DrumType::kMorpha, "MorphaPage" },
    { 2, DrumType::kSample, "SamplePlayerPage" },
};

TEST_F (DrumPresetPages, TheHeaderShowsTheNameAndTheArrowsStepAndWrapOnEveryPage)
{
    for (const auto& c : kPages)
    {
        SCOPED_TRACE (c.id);
        auto* first = &page (c.slot);
        ASSERT_EQ (first->getDrumType(), c.type);

        // The browser fills the header row, which lies on the page over none of its controls.
        auto& browser = first->getPresetBrowser();
        EXPECT_EQ (browser.getParentComponent(), &first->getHeaderRow());
        EXPECT_EQ (browser.getBounds(), first->getHeaderRow().getLocalBounds());
        EXPECT_FALSE (first->getHeaderRow().getBounds().isEmpty());
        EXPECT_TRUE (browser.isShowing());
        EXPECT_EQ (browser.shownName(), "no preset");

        const auto row = first->getHeaderRow().getBounds();

        for (auto* child : first->getChildren())
            if (child != &first->getHeaderRow() && child != &first->getShower() && child->isVisible())
                EXPECT_FALSE (child->getBounds().intersects (row)) << child->getName();

        const auto count = (int) DrumPresetLibrary::listPresets (c.type).size();

        if (count == 0)
        {
            // Nothing to step to (the sample player has no factory presets): nothing changes.
            mouse->click (browser.getNextButton(), Mouse::centreOf (browser.getNextButton()));
            EXPECT_EQ (page (c.slot).getPresetBrowser().shownName(), "no preset");
            GuiHarness::pump (300);
            GuiHarness::writePng (GuiHarness::snapshot (page (c.slot)), juce::String ("preset_header_") + c.id);
            continue;
        }

        // Forward from no preset: the first; back twice: round to the last. Each load builds the
        // page anew.
        mouse->click (browser.getNextButton(), Mouse::centreOf (browser.getNextButton()));
        EXPECT_EQ (processor.getSlotSoundName (c.slot), presetName (c.type, 0));
        EXPECT_EQ (page (c.slot).getPresetBrowser().shownName(), presetName (c.type, 0));

        for (int i = 0; i < 2; ++i)
        {
            auto& previous = page (c.slot).getPresetBrowser().getPreviousButton();
            mouse->click (previous, Mouse::centreOf (previous));
        }

        EXPECT_EQ (processor.getSlotSoundName (c.slot), presetName (c.type, count - 2));

        const auto stepForward = [&]
        {
            auto& next = page (c.slot).getPresetBrowser().getNextButton();
            mouse->click (next, Mouse::centreOf (next));
        };

        stepForward();
        stepForward();
        EXPECT_EQ (processor.getSlotSoundName (c.slot), presetName (c.type, 0));
        EXPECT_EQ (processor.getModel().slotTable.type (c.slot), c.type);

        stepForward();
        GuiHarness::pump (300);
        GuiHarness::writePng (GuiHarness::snapshot (page (c.slot)), juce::String ("preset_header_") + c.id);
    }
}

TEST_F (DrumPresetPages, TheListLoadsAPresetAndSavedPresetsJoinItUnderYours)
{
    auto& browser = page (5).getPresetBrowser();
    mouse->click (browser, browser.nameArea().getCentre().toFloat());
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("Deep Timpani"));
    ASSERT_TRUE (GuiHarness::pumpUntil ([this] { return processor.getSlotSoundName (5) == "Deep Timpani"; }));

    processor.setParameterValue (ParamLayout::index (5, TomParameters::kDecay), 0.3);
    ASSERT_TRUE (page (5).getPresetBrowser().saveAs ("short timpani"));
    EXPECT_TRUE (DrumPresetLibrary::userPresetFile (DrumType::kTom, "short timpani").existsAsFile());
    EXPECT_EQ (page (5).getPresetBrowser().shownName(), "short timpani");
    const auto saved = processor.getSlotSound (5);

    // Another slot of another type takes the tom from the list of its own page's file.
    ASSERT_TRUE (page (0).getPresetBrowser().loadFile (DrumPresetLibrary::userPresetFile (DrumType::kTom, "short timpani")));
    EXPECT_EQ (processor.getModel().slotTable.type (0), DrumType::kTom);
    EXPECT_TRUE (processor.getSlotSound (0) == saved);

    ASSERT_TRUE (page (5).getPresetBrowser().load (DrumPresetLibrary::listPresets (DrumType::kTom).front()));
    EXPECT_FALSE (processor.getSlotSound (5) == saved);

    auto& again = page (5).getPresetBrowser();
    mouse->click (again, again.nameArea().getCentre().toFloat());
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    ASSERT_TRUE (GuiHarness::chooseOpenMenuItem ("short timpani"));
    ASSERT_TRUE (GuiHarness::pumpUntil ([this] { return processor.getSlotSoundName (5) == "short timpani"; }));
    EXPECT_TRUE (processor.getSlotSound (5) == saved);

    // A bad file is refused with its reason; the slot keeps its sound.
    const auto bad = home.getFolder().getChildFile ("bad.pulsordrum");
    ASSERT_TRUE (bad.replaceWithText ("<PulsorDrum"));
    EXPECT_FALSE (page (5).getPresetBrowser().loadFile (bad));
    EXPECT_TRUE (page (5).getPresetBrowser().getLastProblem().contains ("bad")) << page (5).getPresetBrowser().getLastProblem();
    EXPECT_TRUE (processor.getSlotSound (5) == saved);
    GuiHarness::pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }, 1000);

    if (auto* box = juce::Component::getCurrentlyModalComponent())
        box->exitModalState (0);
}

TEST_F (DrumPresetPages, LookWithTheListOpen)
{
    auto& browser = page (0).getPresetBrowser();
    ASSERT_TRUE (browser.saveAs ("my kick"));
    mouse->click (page (0).getPresetBrowser(), page (0).getPresetBrowser().nameArea().getCentre().toFloat());
    ASSERT_TRUE (GuiHarness::pumpUntil ([] { return GuiHarness::isMenuOpen(); }));
    GuiHarness::pump (100);

    GuiHarness::writePng (GuiHarness::snapshotWithWindows (*editor), "preset_list_open");
    EXPECT_TRUE (GuiHarness::chooseOpenMenuItem ("my kick"));
}
} // namespace
