#pragma once

#include "BackgroundWorker.h"
#include "EngineRates.h"
#include "NoteMap.h"
#include "SequencerSettings.h"
#include "SlotTable.h"
#include "core/EventAggregator.h"
#include "core/ParameterArray.h"

#include <memory>
#include <optional>

/**
    What one instance's processor owns and its engine, slots, voices and effects share: the
    parameters, the slot table, the sequencer's patterns and settings, the rates, the event
    aggregator, the thread that builds grain textures (none in models made for tests: they
    build in place) and the last place a thump was loaded from. Lives as long as the processor.
*/
struct InstrumentModel
{
    explicit InstrumentModel (std::shared_ptr<EventAggregator> eventAggregator)
        : aggregator (std::move (eventAggregator)) {}

    ParameterArray params;

    /** What each parameter holds in a new instance, a slot's block as its type's voices wrote it
        when the slot was last given its type: where hosts reset a parameter to. */
    ParameterArray defaults;
    SlotTable slotTable;

    /** How MIDI notes choose slots; saved with the state. Written on the message thread. */
    std::atomic<NoteMap::Kind> noteMap { NoteMap::Kind::classic };
    SequencerSettings sequencer;
    EngineRates rates;
    std::shared_ptr<EventAggregator> aggregator;
    std::shared_ptr<BackgroundWorker> worker;

    /** Last folder or file used to load a thump; saved with the state. Message thread. */
    juce::String lastOpenedThumpFileOrDir;

    /** Last file or folder opened on a sample page: where its dialog starts, and what a page
        made after a state load steps through again; not saved. Message thread. */
    juce::String lastSamplePath;

    /** The pattern the sequencer page copied, kept with the instance so that it can be pasted
        after the page (or the editor) was closed; not saved. Message thread. */
    std::optional<SequencerSettings::PatternSteps> patternClipboard;
};
