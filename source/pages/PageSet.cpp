#include "PageSet.h"

#include "HiHatPage.h"
#include "MainGuiPage.h"
#include "MorphaPage.h"
#include "SamplePlayerPage.h"
#include "SnarePage.h"
#include "TomPage.h"
#include "core/DrumType.h"

namespace PageSet
{
namespace
{
/** The page of a slot of the given drum type; null where the type has none yet (and for the
    empty slot): the left column then stays empty. */
std::unique_ptr<SectionPage> makeDrumPage (VorlaPulsorAudioProcessorEditor& editor, int drumType, int slot)
{
    switch (drumType)
    {
        case DrumType::kKick: return std::make_unique<MainGuiPage> (editor, slot);
        case DrumType::kSnare: return std::make_unique<SnarePage> (editor, slot);
        case DrumType::kTom: return std::make_unique<TomPage> (editor, slot);
        case DrumType::kHiHat: return std::make_unique<HiHatPage> (editor, slot);
        case DrumType::kCymbal: return std::make_unique<CymbalPage> (editor, slot);
        case DrumType::kMorpha: return std::make_unique<MorphaPage> (editor, slot);
        case DrumType::kSample: return std::make_unique<SamplePlayerPage> (editor, slot);
        default: return {};
    }
}

/** The full-window sequencer page; null while the build has none (the button then does nothing). */
std::unique_ptr<GuiPage> makeSequencerPage (VorlaPulsorAudioProcessorEditor&)
{
    return {};
}
} // namespace

VorlaPulsorAudioProcessorEditor::PageFactory factory()
{
    return { makeDrumPage, makeSequencerPage };
}
} // namespace PageSet
