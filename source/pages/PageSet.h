#pragma once

#include "editor/VorlaPulsorAudioProcessorEditor.h"

/** The pages of this build: one per drum type and the sequencer page, as the editor makes them. */
namespace PageSet
{
/** The factory to hand the editor. Message thread. */
VorlaPulsorAudioProcessorEditor::PageFactory factory();
} // namespace PageSet
