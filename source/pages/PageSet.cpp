#include "PageSet.h"

#include "SequencerPage.h"
#include "editor/GuiPage.h"

namespace PageSet
{
namespace
{
/** The page of a slot of the given drum type; null where the type has none yet (and for the
    empty slot): the left column then stays empty. */
std::unique_ptr<SectionPage> makeDrumPage (VorlaPulsorAudioProcessorEditor&, int /*drumType*/, int /*slot*/)
{
    return {};
}

/** The full-window sequencer page. */
std::unique_ptr<GuiPage> makeSequencerPage (VorlaPulsorAudioProcessorEditor& editor)
{
    return std::make_unique<SequencerPage> (editor);
}
} // namespace

VorlaPulsorAudioProcessorEditor::PageFactory factory()
{
    return { makeDrumPage, makeSequencerPage };
}
} // namespace PageSet
