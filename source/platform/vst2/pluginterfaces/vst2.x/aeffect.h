// VST2 interface for JUCE's wrapper and hosting code, taken from the system's FST headers.
#pragma once
#include "aeffectx.h"
