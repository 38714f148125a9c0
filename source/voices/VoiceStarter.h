#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** How a slot asks the engine to start one of its voices as a note, without knowing the
    engine. */
class VoiceStarter
{
public:
    virtual ~VoiceStarter() = default;

    /** Starts voice with a velocity of 0 to 1; the voice plays its own drum whatever the note.
        Audio thread, under the engine lock. */
    virtual void startVoice (juce::SynthesiserVoice& voice, float velocity) = 0;
};
