// The pages of the synthesised drums in the editor: their controls and read-outs, the kick's
// waveform and export, the grain source choosers, and a mouse flicking through slots and types.

#include "AudioFileBytes.h"
#include "EditorFixture.h"

#include "pages/DrumPage.h"
#include "pages/MainGuiPage.h"
#include "pages/PageSet.h"
#include "pages/WaveShowers.h"
#include "voices/grain/GranularBuffer.h"
#include "voices/kick/KickSlot.h"
#include "voices/kick/ThudraParameters.h"
#include "voices/thump/ThumpPlayer.h"
#include "voices/tom/TomParameters.h"

namespace
{
using GuiHarness::Mouse;

// The default kit: kicks in 0 to 2, hi-hats in 3 and 4, toms in 5 to 7, a snare in 8, a cymbal in 9.
constexpr int kKickSlot = 0, kHiHatSlot = 3, kTomSlot = 5, kSnareSlot = 8, kCymbalSlot = 9;

class DrumPages : public EditorFixture
{
protected:
    /** The slots get their drum types (and defaults) at the first prepareToPlay. */
    void SetUp() override
    {
        processor.setRateAndBufferSizeDetails (44100.0, 256);
        processor.prepareToPlay (44100.0, 256);
        processor.waitForTextureBuilds();
    }

    VorlaPulsorAudioProcessorEditor& openWithPages()
    {
        editor = std::make_unique<VorlaPulsorAudioProcessorEditor> (processor, PageSet::factory());
        window = std::make_unique<GuiHarness::DesktopWindow> (*editor);
        mouse = std::make_unique<Mouse> (*editor);
        editor->tick();
        return *editor;
    }

    DrumPage& select (int slot)
    {
        mouse->click (mixer().getRow (slot).getSelectButton(), { 10, 10 });
        editor->tick();
        auto* page = dynamic_cast<DrumPage*> (editor->getDrumPage());
        EXPECT_NE (page, nullptr);
        EXPECT_EQ (page->getSlotIndex(), slot);
        return *page;
    }

    /** Past the page's quiet first second. */
    static void waitUntilTalkative() { GuiHarness::pump ((int) DrumPage::kQuietMs + 50); }

    double param (int slot, int p) { return processor.getModel().params.raw (ParamLayout::index (slot, p)); }
};

struct PageCase
{
    int slot;
    const char* id;
    const char* startText;
    int knob;           // a knob the page must have, at
    juce::Point<int> at;
    int missing;        // a parameter without a control, or −1
};

TEST_F (DrumPages, EachDrumTypeHasItsPageLaidOutWithItsControls)
{
    openWithPages();

    const PageCase cases[] = {
        { kKickSlot, "MainGuiPage", "kick", ThudraParameters::kPitchShape, { 127, 250 }, ThudraParameters::kVelocity },
        { kHiHatSlot, "HihatPage", "hihat", 4, { 42, 300 }, 6 },
        { kTomSlot, "TomPage", "tom", TomParameters::kTune, { 42, 200 }, TomParameters::kPitch },
        { kSnareSlot, "SnarePage", "snare", 45, { 155, 480 }, TomParameters::kPitch },
        { kCymbalSlot, "CymbalPage", "cymbal", 4, { 42, 230 }, 2 }, // no closed decay
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto& page = select (c.slot);

        EXPECT_EQ (page.getComponentID(), c.id);
        EXPECT_EQ (page.getShower().getText(), c.startText);
        EXPECT_EQ (page.getShower().getBounds(), juce::Rectangle<int> (50, 100, 360, 45));
        ASSERT_NE (page.getKnob (c.knob), nullptr);
        EXPECT_EQ (page.getKnob (c.knob)->getPosition(), c.at);
        EXPECT_EQ (page.findControl (c.missing), nullptr);

        // The header row lies on the page and over none of its controls.
        const auto row = page.getHeaderRow().getBounds();
        EXPECT_TRUE (page.getLocalBounds().contains (row));

        for (auto* child : page.getChildren())
            if (child != &page.getHeaderRow() && child != &page.getShower() && child->isVisible())
                EXPECT_FALSE (child->getBounds().intersects (row)) << child->getName();

        GuiHarness::pump (300); // the views' first pictures
        GuiHarness::writePng (GuiHarness::snapshot (page), juce::String ("drum_page_") + c.id);
    }

    auto& cymbal = dynamic_cast<GrainDrumPage&> (select (kCymbalSlot));
    EXPECT_EQ (cymbal.getKnobLabel (7)->getText(), "complexity");
    EXPECT_EQ (cymbal.getChooser().getSelectedText(), "cymbal2");
}

TEST_F (DrumPages, ReadOutsSpellOutTheControlJustMoved)
{
    openWithPages();
    auto& snare = select (kSnareSlot);

    // Quiet at first, then a drag on "tune" shows its pitch; with "lock to note" on, the note above.
    auto& tune = *snare.getKnob (TomParameters::kTune);
    mouse->drag (tune, Mouse::centreOf (tune), Mouse::centreOf (tune).translated (0, 15));
    EXPECT_EQ (snare.getShower().getText(), "snare");

    waitUntilTalkative();
    processor.setParameterValue (ParamLayout::index (kSnareSlot, TomParameters::kPitch), 0.0);
    processor.getAggregator()->deliverQueued();
    mouse->click (*snare.getToggle ("lock to note"), { 10, 10 });
    EXPECT_EQ (param (kSnareSlot, TomParameters::kPitch), 1.0);

    mouse->drag (tune, Mouse::centreOf (tune), Mouse::centreOf (tune).translated (0, -20));
    const auto value = param (kSnareSlot, TomParameters::kTune);
    EXPECT_EQ (snare.getShower().getText(), snare.readoutFor (TomParameters::kTune, value));
    EXPECT_TRUE (snare.getShower().getText().contains ("hz - ")) << snare.getShower().getText();

    // A choice shows its item.
    auto& distortion = *snare.getChoice (TomParameters::kDistType);
    mouse->click (distortion, { 40.0f, 5.0f });
    EXPECT_EQ (snare.getShower().getText(), distortion.getSelectedText());

    // Parameters without a control show nothing; the kick's lock names the note of its end pitch.
    EXPECT_EQ (snare.readoutFor (11, 0.5), "");
    auto& kick = select (kKickSlot);
    processor.setParameterValue (ParamLayout::index (kKickSlot, ThudraParameters::kLockToNote), 1.0);
    processor.getAggregator()->deliverQueued();
    EXPECT_EQ (kick.readoutFor (ThudraParameters::kEndPitch, 0.5), "49.0 hz - G1");
    EXPECT_TRUE (kick.getToggle ("lock to note")->getToggleState());
}

TEST_F (DrumPages, ChangesOfAnotherSlotLeaveThePageAlone)
{
    openWithPages();
    auto& tom = select (kTomSlot);
    auto& knob = *tom.getKnob (TomParameters::kTune);
    auto& lock = *tom.getToggle ("lock to note");
    const auto before = knob.getValue();
    const auto locked = lock.getToggleState();

    for (int p : { (int) TomParameters::kTune, (int) TomParameters::kPitch, (int) TomParameters::kDistType })
        processor.setParameterValue (ParamLayout::index (kTomSlot + 1, p), 0.03);

    processor.getAggregator()->deliverQueued();
    EXPECT_EQ (knob.getValue(), before);
    EXPECT_EQ (lock.getToggleState(), locked);
    EXPECT_EQ (tom.getChoice (TomParameters::kDistType)->getSelectedText(), "tube");

    // Its own slot's change from the host reaches it.
    processor.setParameterValue (ParamLayout::index (kTomSlot, TomParameters::kTune), 0.125);
    for (auto on : { ! locked, locked })
    {
        processor.setParameterValue (ParamLayout::index (kTomSlot, TomParameters::kPitch), on ? 1.0 : 0.0);
        processor.getAggregator()->deliverQueued();
        EXPECT_EQ (lock.getToggleState(), on);
    }

    EXPECT_DOUBLE_EQ (knob.getValue(), 0.125);
}

//==============================================================================
class KickExport : public DrumPages
{
protected:
    void SetUp() override
    {
        DrumPages::SetUp();
        openWithPages();
        page = dynamic_cast<MainGuiPage*> (&select (kKickSlot));
        ASSERT_NE (page, nullptr);

        // No block is rendered here, so the kick's own render never replaces the one stored.
        auto* kick = processor.getEngine().getSlot (kKickSlot).getContentsAs<KickSlotContents>();
        ASSERT_NE (kick, nullptr);
        buffer = kick->getKickBuffer();
    }

    /** A render of ms milliseconds at 44.1 kHz in place of the kick's own. */
    int storeRender (int ms)
    {
        const auto length = 44100 * ms / 1000;
        juce::AudioBuffer<float> render (1, length);

        for (int i = 0; i < length; ++i)
            render.setSample (0, i, 0.8f * std::sin (0.05f * (float) i) * (1.0f - (float) i / (float) length));

        buffer->store (render, length, 44100.0f);
        buffer->setDirty (false);
        page->getKickView().refresh();
        return length;
    }

    MainGuiPage* page = nullptr;
    std::shared_ptr<KickBuffer> buffer;
    juce::File folder() const { return home.getFolder().getChildFile ("export"); }
};

TEST_F (KickExport, TheViewShowsTheRenderAndTheExportWritesItsLengthAndRate)
{
    const auto length = storeRender (350);
    GuiHarness::pump (100);
    auto& view = page->getKickView();
    EXPECT_EQ (view.getDurationText(), "350ms");
    EXPECT_TRUE (view.hasPicture());
    GuiHarness::writePng (GuiHarness::snapshot (*page), "drum_page_kick_350ms");

    ASSERT_TRUE (folder().createDirectory());
    const auto target = folder().getChildFile ("kick.wav");
    ASSERT_TRUE (target.replaceWithText ("an older file"));
    ASSERT_TRUE (view.exportTo (target).wasOk());

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (target.createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->lengthInSamples, length);
    EXPECT_EQ (reader->numChannels, (unsigned) KickBuffer::kNumChannels);
    EXPECT_EQ (page->getShower().getText(), "saved kick.wav");

    // Nothing but the target is left in the folder.
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (KickExport, AFailedExportLeavesTheOldFileAndSaysWhy)
{
    ASSERT_TRUE (folder().createDirectory());
    const auto target = folder().getChildFile ("kick.wav");
    ASSERT_TRUE (target.replaceWithText ("an older file"));

    // A render still pending is not saved.
    storeRender (100);
    buffer->markDirty();
    EXPECT_FALSE (page->getKickView().exportTo (target).wasOk());
    EXPECT_EQ (page->getShower().getText(), "still rendering - try again");
    EXPECT_EQ (target.loadFileAsString(), "an older file");

    // A slot without a kick buffer has nothing to save.
    MainWaveShower tomView (processor, kTomSlot, "tomView");
    tomView.setSize (100, 50);
    EXPECT_FALSE (tomView.exportTo (target).wasOk());
    EXPECT_EQ (target.loadFileAsString(), "an older file");

    // A folder that cannot hold files.
    buffer->setDirty (false);
    const auto blocked = target.getChildFile ("kick.wav");
    const auto result = page->getKickView().exportTo (blocked);
    EXPECT_FALSE (result.wasOk());
    EXPECT_TRUE (page->getShower().getText().startsWith ("cannot write")) << page->getShower().getText();
    EXPECT_EQ (target.loadFileAsString(), "an older file");
}

//==============================================================================
TEST_F (DrumPages, AChosenGrainSourceIsBuiltForTheSlotAndShown)
{
    openWithPages();

    auto& hat = dynamic_cast<GrainDrumPage&> (select (kHiHatSlot));
    auto& chooser = hat.getChooser();
    const auto before = hat.currentSourceName();
    ASSERT_TRUE (before.endsWith (chooser.getSelectedText())) << before;

    chooser.stepUp(); // as the chooser's arrow does
    const auto chosen = chooser.getSelectedRecord()->getName();
    ASSERT_NE (chosen, before);
    EXPECT_EQ (hat.currentSourceName(), chosen);
    ASSERT_TRUE (processor.waitForTextureBuilds (20000));

    auto* grain = grainBufferOf (processor.getEngine().getSlot (kHiHatSlot), DrumType::kHiHat);
    ASSERT_NE (grain, nullptr);
    EXPECT_TRUE (grain->isReady());
    GuiHarness::pumpUntil ([&] { return hat.getGrainView().hasPicture(); }, 2000);
    EXPECT_TRUE (hat.getGrainView().hasPicture());

    // A page whose slot has just become another type loads nothing into it.
    auto& cymbal = dynamic_cast<GrainDrumPage&> (select (kCymbalSlot));
    mouse->click (mixer().getRow (kCymbalSlot).getTypeChooser(), { 140.0f, 13.0f });
    ASSERT_NE (processor.getModel().slotTable.type (kCymbalSlot), DrumType::kCymbal);
    cymbal.getChooser().stepUp();
    EXPECT_EQ (cymbal.currentSourceName(), "");
}

TEST_F (DrumPages, FlickingThroughSlotsAndTypesWithTheMouse)
{
    openWithPages();
    juce::Random random (19);

    for (int step = 0; step < 60; ++step)
    {
        auto& row = mixer().getRow (random.nextInt (mixer().rowCount()));

        if (step % 3 == 0)
            mouse->click (row.getTypeChooser(), { random.nextBool() ? 140.0f : 5.0f, 13.0f });
        else
            mouse->click (row.getSelectButton(), { 10, 10 });

        if (random.nextBool())
            editor->tick();

        if (auto* page = dynamic_cast<DrumPage*> (editor->getDrumPage()))
            if (auto* knob = page->getKnob (ThudraParameters::kEndPitch))
                mouse->drag (*knob, Mouse::centreOf (*knob), Mouse::centreOf (*knob).translated (0, 5), 2);

        GuiHarness::pump (5);
    }

    editor->tick();
    editor->tick();
    const auto selected = mixer().getSelectedRow();
    ASSERT_GE (selected, 0);
    const auto type = processor.getModel().slotTable.type (selected);
    auto* page = dynamic_cast<DrumPage*> (editor->getDrumPage());

    if (type <= DrumType::kCymbal)
    {
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->getSlotIndex(), selected);
        EXPECT_EQ (page->getDrumType(), type);
    }

    ASSERT_TRUE (processor.waitForTextureBuilds (20000));
}
} // namespace

namespace
{
TEST (WaveViews, ShownSpansAndColumnsStayWithinTheData)
{
    // The thump's span in samples at 44.1 kHz, cut at the end of a short sample, never empty.
    EXPECT_EQ (ThumpWaveShower::spanSamples (1.0, 100000), 3131);
    EXPECT_EQ (ThumpWaveShower::spanSamples (1.0, 500), 500);
    EXPECT_EQ (ThumpWaveShower::spanSamples (0.0, 0), 1);

    const float samples[] = { 1.0f, 1.0f, -1.0f, -0.5f };
    EXPECT_EQ (WaveDrawing::columnMeans (samples, 4, 2), (std::vector<float> { 1.0f, -0.75f }));
    EXPECT_EQ (WaveDrawing::columnMeans (samples, 4, 8),
               (std::vector<float> { 1.0f, 1.0f, 1.0f, 1.0f, -1.0f, -1.0f, -0.5f, -0.5f }));
    EXPECT_EQ (WaveDrawing::columnMeans (nullptr, 0, 0), (std::vector<float> { 0.0f }));
    EXPECT_EQ (WaveDrawing::durationText (15435, 44100.0), "350ms");
}
} // namespace

namespace
{

TEST_F (DrumPages, AChosenThumpFileIsDecodedAwayAndAnUnreadableOneChangesNothing)
{
    openWithPages();
    auto& kick = dynamic_cast<MainGuiPage&> (select (kKickSlot));
    auto player = processor.getEngine().getSlot (kKickSlot).getContentsAs<KickSlotContents>()->getThumpPlayer();
    const auto before = player->currentThump().getName();

    // Not audio: named in the read-out; the entry stays in the list, the thump stays as it was.
    const auto broken = home.getFolder().getChildFile ("broken.wav");
    ASSERT_TRUE (broken.replaceWithText ("RIFF, but no wave in it"));
    kick.openUserPath (broken);
    ASSERT_TRUE (GuiHarness::pumpUntil ([&] { return kick.getShower().getText() == "cannot read broken"; }));
    EXPECT_EQ (player->currentThump().getName(), before);
    EXPECT_EQ (kick.getChooser().getSelectedText(), "broken");

    // An AIFF file with an upper-case extension is offered and loaded.
    const auto aiff = home.getFolder().getChildFile ("Thud.AIFF");
    juce::AiffAudioFormat format;
    const auto bytes = AudioFileBytes::encode (format, AudioFileBytes::sine (1, 4410, 80.0, 44100.0), 44100.0, 16);
    ASSERT_TRUE (aiff.replaceWithData (bytes.getData(), bytes.getSize()));
    EXPECT_TRUE (kick.getChooser().getFileFilter().accepts (aiff));

    kick.openUserPath (aiff);
    ASSERT_TRUE (GuiHarness::pumpUntil ([&] { return player->currentThump().getPath() == aiff.getFullPathName(); }));
    EXPECT_EQ (processor.getModel().lastOpenedThumpFileOrDir, aiff.getFullPathName());
    EXPECT_EQ (kick.getChooser().getSelectedText(), "Thud");
}

//==============================================================================
TEST_F (DrumPages, TheWholeEditorAsAMusicianSeesIt)
{
    // The default kit, a kick, a snare and a hi-hat slot chosen in turn, each page at rest: its
    // start read-out gone and its views drawn.
    openWithPages();

    const struct
    {
        int slot;
        const char* name;
    } cases[] = { { kKickSlot, "editor-kick" }, { kSnareSlot, "editor-snare" }, { kHiHatSlot, "editor-hihat" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& page = select (c.slot);
        auto& shower = page.getShower();

        EXPECT_TRUE (GuiHarness::pumpUntil ([&] { return ! shower.isActive(); }, 10000));
        GuiHarness::pump (300); // the views' first pictures

        editor->repaint();
        const auto picture = GuiHarness::snapshot (*editor);
        EXPECT_TRUE (GuiHarness::matchesGolden (picture, c.name, 8)); // also writes the picture
    }
}
} // namespace
