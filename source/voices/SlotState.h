#pragma once

#include "voices/spline/SplineShape.h"

#include <juce_core/juce_core.h>

#include <string_view>
#include <vector>

class SlotContents;

/**
    What a slot's contents write their part of the saved state through: what the drum type holds
    besides its parameters (transients, grain sources, samples, shapes). The state document
    implements it and keeps the frame around the parts (parameters, slot types, routing,
    sequencer, patterns) and the order of the parts.

    Names are given as prefixes: the document completes them with the slot's number. Host's
    main thread.
*/
class SlotStateWriter
{
public:
    virtual ~SlotStateWriter() = default;

    /** The root attribute prefix + slot number, holding text. */
    virtual void addText (std::string_view prefix, const juce::String& value) = 0;

    /** The root attribute prefix + slot number, holding bytes as Base64. */
    virtual void addBytes (std::string_view prefix, const void* data, size_t size) = 0;

    /** A root attribute of the whole instance, named as given. */
    virtual void addInstanceText (std::string_view name, const juce::String& value) = 0;

    /** The element prefix + slot number, holding a shape. Elements follow the root's
        attributes, in the order the slots give them. */
    virtual void addShape (std::string_view prefix, const SplineShape& shape) = 0;

    /** The contents of every user slot of this slot's type, in slot order, this one among
        them: for a value the whole instance saves once. */
    virtual const std::vector<const SlotContents*>& slotsOfThisType() const = 0;
};

/**
    What a slot's contents read their part of the saved state through. The slot has just been
    built with its type's defaults, and the parameters are in place. Host's main thread.
*/
class SlotStateReader
{
public:
    virtual ~SlotStateReader() = default;

    /** The root attribute prefix + slot number as the document holds it, or nullptr. */
    virtual const std::string_view* attribute (std::string_view prefix) const = 0;

    /** The text of the root attribute prefix + slot number; empty when there is none. */
    virtual juce::String text (std::string_view prefix) const = 0;

    /** The text of a root attribute of the whole instance; empty when there is none. */
    virtual juce::String instanceText (std::string_view name) const = 0;

    /** The Base64 bytes of the root attribute prefix + slot number, when it holds at most
        maxBytes of them. False, with destination unspecified, for anything else. */
    virtual bool bytes (std::string_view prefix, size_t maxBytes, juce::MemoryBlock& destination) const = 0;

    /** Reads the element prefix + slot number into shape: entries it does not name become 0.
        False, leaving the shape as it was, when there is no such element. */
    virtual bool readShape (std::string_view prefix, SplineShape& shape) const = 0;

    /** The whole instance takes up at once what the part has changed so far: every block is
        refreshed and a restored state is announced. */
    virtual void refreshInstance() = 0;

    /** A path from a state names something on this machine only when it is absolute: a
        relative one would depend on the host's working folder. */
    static juce::File fileAt (const juce::String& path)
    {
        return path.isNotEmpty() && juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    }
};
