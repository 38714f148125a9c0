// VST2 interface for JUCE's wrapper and hosting code, taken from the system's FST headers.
//
// FST declares VstSpeakerArrangement with a flexible array of speakers, while JUCE sizes and
// fills it as if eight speakers were stored inline. Declaring the eight here keeps JUCE's
// allocations large enough; the layout of the fields a peer reads stays the same.
#pragma once

#define VstSpeakerArrangement FstFlexibleSpeakerArrangement
#include <pluginterfaces/fst/aeffectx.h>
#undef VstSpeakerArrangement

struct VstSpeakerArrangement
{
    int type;
    int numChannels;
    VstSpeakerProperties speakers[8];
};
