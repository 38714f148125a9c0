// libFuzzer target: bytes as a sample embedded in a state, through decoding, rate conversion
// and processing. Anything may be refused; nothing may crash, hang, read out of bounds or give
// a sample that is too long or not finite.

#include "voices/sample/SampleLoader.h"
#include "voices/sample/SampleProcessing.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
/** Processing allocates about eight times the sample: only short results are processed and
    reloaded, so the fuzzer keeps its pace. */
constexpr int kLongestProcessed = 20000;

void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    // The first byte picks the slot's rate and the tune; the rest is the file.
    static constexpr double rates[] = { 44100.0, 48000.0, 22050.0, 96000.0 };
    const auto rate = rates[data[0] & 3];
    const auto tune = (data[0] >> 2) / 63.0;

    const auto raw = SampleLoader::load (ThumpData::fromBytes ({}, juce::MemoryBlock (data + 1, size - 1), {}), rate);

    if (raw == nullptr)
        return 0;

    require (raw->length > 0 && raw->length <= SampleLoader::kMaxFrames);
    require (raw->numChannels >= 1 && raw->numChannels <= SampleLoader::kMaxChannels);
    require (raw->buffer.getNumSamples() == raw->length && raw->buffer.getNumChannels() == raw->numChannels);

    for (int ch = 0; ch < raw->numChannels; ++ch)
        for (int i = 0; i < raw->length; ++i)
            require (std::abs (raw->buffer.getSample (ch, i)) <= SampleLoader::kMaxMagnitude);

    if (raw->length > kLongestProcessed)
        return 0;

    const auto processed = SampleProcessing::process (*raw, nullptr, tune, rate);
    require (processed != nullptr && processed->length == SampleProcessing::processedLength (raw->length, tune));

    for (int ch = 0; ch < processed->numChannels; ++ch)
        for (int i = 0; i < processed->length; ++i)
            require (std::isfinite (processed->buffer.getSample (ch, i)));

    // What the state would embed loads again.
    if (raw->stateBytes != nullptr)
        require (SampleLoader::load (ThumpData::fromBytes ({}, *raw->stateBytes, {}), rate) != nullptr);

    return 0;
}
