/*
 * Turns a thump record into an immutable mono ThumpSamples. decode picks the source: cached bytes
 * the record does not own, bytes it owns, or else its file. decodeStream checks the reader's
 * header and reads the first channel into a zero-padded buffer of kMinLength to kMaxLength
 * samples. normalise clears non-finite values and scales the peak. Decodes of bytes the record
 * does not own are remembered by address and size through weak references, so players asking for
 * the same bytes share one decode while any of them still holds it.
 */
#include "ThumpSamples.h"

#include "platform/RegularFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

#include <map>
#include <mutex>

namespace
{
// Readers reporting a sample rate above this, or not above zero, are refused in decodeStream.
constexpr double kMaxPlausibleRate = 768000.0;

/** Thumps decoded from compiled-in resources, while some player still holds them: every kick
    player starts with the same thump, and a restored kit selects the same few again. The bytes
    never change, so neither does what they decode to. */
class DecodedResources
{
public:
    std::shared_ptr<const ThumpSamples> find (const void* data, size_t size)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // The key is the address and size of the bytes, not their content, so two different spans
        // at the same address count as different resources.
        const auto found = decoded.find ({ data, size });
        // lock() yields nullptr once every holder has released the samples, so an expired entry
        // reads as absent and gets decoded again.
        return found != decoded.end() ? found->second.lock() : nullptr;
    }

    void keep (const void* data, size_t size, const std::shared_ptr<const ThumpSamples>& samples)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        // Overwrites any expired entry for the same key; only a weak reference is stored, so the
        // cache never keeps samples alive by itself.
        decoded[{ data, size }] = samples;
    }

private:
    std::mutex mutex;
    std::map<std::pair<const void*, size_t>, std::weak_ptr<const ThumpSamples>> decoded;
};

DecodedResources& decodedResources()
{
    static DecodedResources resources;
    return resources;
}
} // namespace

std::shared_ptr<const ThumpSamples> ThumpSamples::decode (const ThumpData& record)
{
    if (! record.isValid())
        return nullptr;

    // Only bytes the record does not own are cached; owned bytes may belong to this record alone,
    // so they are decoded afresh each time.
    if (record.getData() != nullptr && record.getSize() > 0 && ! record.ownsData())
    {
        auto& resources = decodedResources();

        if (auto samples = resources.find (record.getData(), record.getSize()))
            return samples;

        auto samples = decodeStream (std::make_unique<juce::MemoryInputStream> (record.getData(), record.getSize(), false));

        if (samples != nullptr)
            resources.keep (record.getData(), record.getSize(), samples);

        return samples;
    }

    if (record.getData() != nullptr && record.getSize() > 0)
        return decodeStream (std::make_unique<juce::MemoryInputStream> (record.getData(), record.getSize(), false));

    return decodeFile (juce::File (record.getPath()));
}

std::shared_ptr<const ThumpSamples> ThumpSamples::decodeFile (const juce::File& file)
{
    // A path from a saved state may name a pipe or a device, which must not block the loader.
    auto stream = RegularFile::open (file.getFullPathName(), RegularFile::kMaxAudioFileBytes);
    return stream != nullptr ? decodeStream (std::move (stream)) : nullptr;
}

void ThumpSamples::registerFormats (juce::AudioFormatManager& formats)
{
    formats.registerBasicFormats();
}

std::shared_ptr<const ThumpSamples> ThumpSamples::decodeStream (std::unique_ptr<juce::InputStream> stream)
{
    // Read before the stream is moved into the reader, which takes ownership of it.
    const auto streamBytes = stream->getTotalLength();

    juce::AudioFormatManager formats;
    registerFormats (formats);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (std::move (stream)));

    if (reader == nullptr)
        return nullptr;

    // Only WAV and AIFF get the size check below; a compressed format's byte count says nothing
    // about its sample count.
    const auto uncompressed = reader->getFormatName().startsWith ("WAV") || reader->getFormatName().startsWith ("AIFF");

    const auto rate = reader->sampleRate;
    const auto channels = static_cast<int> (reader->numChannels);
    const auto declared = reader->lengthInSamples;

    // Example: a 48 kHz header may declare at most 600 · 48000 = 28,800,000 samples.
    if (! (rate > 0.0 && rate <= kMaxPlausibleRate) || channels < 1 || declared < 0
        || reader->bitsPerSample <= 0 || declared > static_cast<juce::int64> (kMaxDeclaredSeconds * rate))
        return nullptr;

    // A header that claims more sample data than the file holds belongs to a truncated file.
    const auto declaredBytes = declared * channels * (reader->bitsPerSample / 8);

    if (uncompressed && streamBytes >= 0 && declaredBytes > streamBytes)
        return nullptr;

    // Example: a 10 s file at 48 kHz declares 480000 samples, and only the first 192000 are read.
    const auto numRead = static_cast<int> (juce::jmin<juce::int64> (declared, kMaxLength));
    // At least kMinLength long; the clear leaves the padding after the sample as silence.
    juce::AudioBuffer<float> buffer (1, juce::jmax (numRead, kMinLength));
    buffer.clear();

    // The two flags read only the left channel into channel 0 of the one-channel buffer. A
    // declared length of zero skips the read and gives silence.
    if (numRead > 0 && ! reader->read (&buffer, 0, numRead, 0, true, false))
        return nullptr;

    return normalise (std::move (buffer), numRead);
}

std::shared_ptr<const ThumpSamples> ThumpSamples::fromSamples (const float* source, int numSamples)
{
    // A negative count becomes 0, which gives a silent kMinLength buffer.
    numSamples = juce::jlimit (0, kMaxLength, numSamples);
    juce::AudioBuffer<float> buffer (1, juce::jmax (numSamples, kMinLength));
    buffer.clear();

    if (numSamples > 0)
        buffer.copyFrom (0, 0, source, numSamples);

    return normalise (std::move (buffer), numSamples);
}

std::shared_ptr<const ThumpSamples> ThumpSamples::normalise (juce::AudioBuffer<float>&& buffer, int numRead)
{
    auto* samples = buffer.getWritePointer (0);
    float peak = 0.0f;

    // Only the read part is scanned; the padding is already zero.
    for (int i = 0; i < numRead; ++i)
    {
        // A float file may carry NaN or infinity; they would poison every later note.
        if (! std::isfinite (samples[i]))
            samples[i] = 0.0f;

        peak = juce::jmax (peak, std::abs (samples[i]));
    }

    // Example: peak 0.25 would need gain 4, which is clamped to 2, so the peak ends at 0.5. An
    // all-zero sample gets no gain.
    if (peak > 0.0f)
        buffer.applyGain (juce::jmin (1.0f / peak, kMaxNormaliseGain));

    // Plain new, since make_shared cannot reach the private constructor.
    return std::shared_ptr<const ThumpSamples> (new ThumpSamples (std::move (buffer)));
}
