#pragma once

/** The numbered events one part of an instance raises for the others. Values depend on the id. */
namespace EventIds
{
constexpr int kParamChanged = 1000;      // parameter index (0 when a page raises it)
constexpr int kChoiceChanged = 1001;     // index of the parameter within the slot block
constexpr int kSlotSelected = 1005;      // slot 0 to 9
constexpr int kStateLoaded = 1008;       // 0
constexpr int kRefreshDisplay = 1010;    // 1 = redraw now, 0 = only mark caches dirty
constexpr int kKickWaveChanged = 1011;   // 0 from the kick buffer, 1 from the thump view
constexpr int kSlotTriggered = 1014;     // note position from MIDI, slot index from the sequencer
constexpr int kAuditionSlot = 1015;      // slot index
constexpr int kGroupPanelReserved = 1016; // never raised
constexpr int kSampleRateChanged = 1017; // 0
constexpr int kSlotTypesChanged = 1019;  // slot index
constexpr int kShowPage = 1020;          // 1 = sequencer page, 0 = close it
constexpr int kGuiSizeChanged = 1022;    // editor scale in percent

/** Deliveries in progress beyond which a nested event is dropped. */
constexpr int kDefaultNestingLimit = 1;
constexpr int kParamChangedNestingLimit = 4;
} // namespace EventIds
