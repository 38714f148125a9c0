#pragma once

/** The user's drum slots, "drum 1" to "drum 10", the first of the engine's slots; the last two
    engine slots are never reached by notes, the sequencer or the editor. */
constexpr int kNumUserSlots = 10;
constexpr int kNumEngineSlots = 12;

/** Note numbers select slots modulo this: the note map repeats every two octaves. */
constexpr int kNotePositions = 24;
