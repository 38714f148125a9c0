/*
 * Each default hook forwards the call to every voice in voices, in creation order, and leaves
 * extraVoices alone.
 */
#include "SlotContents.h"

void SlotContents::initDefaultParameters()
{
    for (auto& voice : voices)
        voice->initDefaultParameters();
}

void SlotContents::release()
{
    for (auto& voice : voices)
        voice->releaseSharedResources();
}

void SlotContents::sampleRateChanged()
{
    for (auto& voice : voices)
        voice->sampleRateChanged();
}

void SlotContents::parametersReloaded()
{
    for (auto& voice : voices)
        voice->parametersReloaded();
}
