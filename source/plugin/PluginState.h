#pragma once

#include <juce_core/juce_core.h>

#include <optional>

class VorlaPulsorAudioProcessor;

/**
    The instance's state as the host stores it: one UTF-8 XML document with the root "Pulsor".
    Host's main thread (the message thread).
*/
namespace PluginState
{
/** Builds the document. */
juce::String toXmlText (VorlaPulsorAudioProcessor& processor);

/** Writes the document's UTF-8 bytes. */
void write (VorlaPulsorAudioProcessor& processor, juce::MemoryBlock& destination);

/** Restores from a document; bytes that do not parse, or have no root, change nothing and
    give false. */
bool read (VorlaPulsorAudioProcessor& processor, const void* data, int sizeInBytes);

/** A number as the state writes it, read back exactly; nothing for text that is not a finite
    number. Independent of the host's locale. */
std::optional<double> parseDouble (const juce::String& text);

/** The decimal number after the last "_" of a name, or −1 when there is none. */
int trailingIndex (const juce::String& name);
} // namespace PluginState
