// The named resources in table order: every sample's recipe, file format, length and level.

#pragma once

#include <string>
#include <vector>

namespace ResourceSynth
{
struct NamedResource
{
    std::string name;
    std::vector<unsigned char> bytes;
    bool isAudio;
};

/** Renders and encodes all resources. Deterministic: same bytes on every run and machine. */
std::vector<NamedResource> makeResources();
} // namespace ResourceSynth
