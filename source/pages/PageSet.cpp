#include "PageSet.h"

#include "MorphaPage.h"
#include "SamplePlayerPage.h"
#include "core/DrumType.h"
#include "editor/GuiPage.h"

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
