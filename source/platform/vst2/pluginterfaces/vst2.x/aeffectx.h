// VST2 interface for JUCE's wrapper and hosting code, taken from the system's FST headers.
//
// FST declares VstSpeakerArrangement with a flexible array of speakers, while JUCE sizes and
// fills it as if eight speakers were stored inline. Declaring the eight here keeps JUCE's
// allocations large enough; the layout of the fields a peer reads stays the same.
//
// FST also leaves the pin flags at 0, so a plug-in would report every output pin as inactive,
// unpaired and without a speaker arrangement, and a host would see 32 mono outputs. They get
// the values hosts test for.
#pragma once

#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#define kVstPinIsActive FstUnknownPinIsActive
#define kVstPinUseSpeaker FstUnknownPinUseSpeaker
#define kVstPinIsStereo FstUnknownPinIsStereo
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement
#undef kVstPinIsActive
#undef kVstPinUseSpeaker
#undef kVstPinIsStereo

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};

/** VstPinProperties::flags: the pin is in use, it is the left of a stereo pair, and its
    arrangementType is valid. */
enum
{
    kVstPinIsActive = 1 << 0,
    kVstPinIsStereo = 1 << 1,
    kVstPinUseSpeaker = 1 << 2
};
