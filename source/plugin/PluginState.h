#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string_view>

class VorlaPulsorAudioProcessor;

/**
    The instance's state as the host stores it: one UTF-8 XML document with the root "Pulsor"
    holding the parameters, the slot types, each slot's own part (written and read by the slot's
    contents: transient, grain source, sample, shapes), the routing, the sequencer settings and
    the patterns.

    Host's main thread (the message thread). Neither call makes the audio thread wait: slots
    being rebuilt are skipped by the render, everything else is stored in single values.
*/
namespace PluginState
{
/** Writes the document's UTF-8 bytes (no terminating zero). A slot rebuild still pending is
    carried out first, so that every slot has what its type saves. */
void write (VorlaPulsorAudioProcessor& processor, juce::MemoryBlock& destination);

/** Restores from a document. Bytes that are not one complete, well-formed document within the
    reader's limits change nothing and give false. */
bool read (VorlaPulsorAudioProcessor& processor, const void* data, int sizeInBytes);

/** One user slot's sound as a document of its own (root "PulsorDrum"): the slot's type, its
    block of parameters and its part (transient, grain source, sample with its bytes, shapes),
    with the keys the whole state gives slot 0. */
void writeSlot (VorlaPulsorAudioProcessor& processor, int slot, juce::MemoryBlock& destination);

/** Gives user slot the sound of such a document, type included, fading the slot out first; the
    other slots play on. Bytes that are not one complete, well-formed slot document within the
    reader's limits change nothing and give false. Use
    VorlaPulsorAudioProcessor::replaceSlotSound, which names the slot's sound too. */
bool readSlot (VorlaPulsorAudioProcessor& processor, int slot, const void* data, size_t sizeInBytes);

/** The largest slot document readSlot finds room for (one embedded sample and the rest). */
size_t maxSlotDocumentBytes() noexcept;

/** The largest document read finds room for (ten embedded samples and the rest); longer bytes
    are refused unread. */
size_t maxDocumentBytes() noexcept;

/** A number as the state writes it, read back exactly; nothing for text that is not a finite
    number. Leading and trailing blanks are ignored. Independent of the host's locale. */
std::optional<double> parseDouble (std::string_view text);
std::optional<double> parseDouble (const juce::String& text);

/** The decimal number after the last "_" of a name, or −1 when there is none. */
int trailingIndex (std::string_view name);
} // namespace PluginState
