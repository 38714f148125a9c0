#pragma once

#include <cstddef>
#include <limits>

/** One entry of a voice's parameter table: its offset in the slot's block of 50, the name the
    host sees after the slot and type (nullptr for the values every slot has: stereo, pan,
    volume) and its default. */
struct VoiceParameter
{
    int offset;
    const char* hostName;
    double defaultValue;
};

/** The default of a parameter the type leaves as it is. */
constexpr double kKeepValue = std::numeric_limits<double>::quiet_NaN();

/** A voice's whole table. */
struct VoiceParameterTable
{
    const VoiceParameter* entries = nullptr;
    size_t size = 0;

    const VoiceParameter* begin() const noexcept { return entries; }
    const VoiceParameter* end() const noexcept { return entries + size; }

    template <size_t N>
    static constexpr VoiceParameterTable of (const VoiceParameter (&table)[N]) noexcept
    {
        return { table, N };
    }
};
