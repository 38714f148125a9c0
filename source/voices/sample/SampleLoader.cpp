#include "SampleLoader.h"

#include "platform/RegularFile.h"

#include <cmath>

namespace
{
/** Formats whose frames follow each other at a fixed size, read straight from the stream. */
bool isPcm (const juce::AudioFormatReader& reader)
{
    return reader.getFormatName().startsWith ("WAV") || reader.getFormatName().startsWith ("AIFF");
}

/** Passes a stream on and counts the bytes it delivers. */
class CountingStream final : public juce::InputStream
{
public:
    explicit CountingStream (std::unique_ptr<juce::InputStream> s) : source (std::move (s)) {}

    juce::int64 getTotalLength() override { return source->getTotalLength(); }
    bool isExhausted() override { return source->isExhausted(); }
    juce::int64 getPosition() override { return source->getPosition(); }
    bool setPosition (juce::int64 position) override { return source->setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        const auto got = source->read (destination, maxBytes);
        delivered += juce::jmax (0, got);
        return got;
    }

    juce::int64 delivered = 0;

private:
    std::unique_ptr<juce::InputStream> source;
};

bool isPlausible (const juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || reader.numChannels > (unsigned int) SampleLoader::kMaxFileChannels)
        return false;

    if (reader.lengthInSamples <= 0 || ! std::isfinite (reader.sampleRate) || reader.sampleRate < 0.0)
        return false;

    // JUCE's PCM readers copy only these widths; others would read nothing or divide by a zero
    // frame size.
    const auto bits = reader.bitsPerSample;

    if (isPcm (reader))
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;

    return bits >= 1 && bits <= 32;
}

void sanitise (juce::AudioBuffer<float>& buffer)
{
    using namespace SampleLoader;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* x = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            x[i] = std::isfinite (x[i]) ? juce::jlimit (-kMaxMagnitude, kMaxMagnitude, x[i]) : 0.0f;
    }
}

/** Every format JUCE offers, registered once per process: the formats keep no state while they
    open a stream, so loaders on several threads share them. */
juce::AudioFormatManager& knownFormats()
{
    struct BasicFormats : juce::AudioFormatManager
    {
        BasicFormats() { registerBasicFormats(); }
    };

    static BasicFormats formats;
    return formats;
}

/** JUCE's WAV writer takes these depths; a file of another (a 20-bit FLAC) keeps every bit
    at the next one up. */
int wavDepthFor (const juce::AudioFormatReader& reader)
{
    const auto name = reader.getFormatName();
    const auto keepsDepth = name.startsWith ("WAV") || name.startsWith ("AIFF") || name.startsWith ("FLAC");

    if (! keepsDepth)
        return 16;

    for (auto bits : { 8, 16, 24 })
        if ((int) reader.bitsPerSample <= bits)
            return bits;

    return 32;
}

/** Whether a state can embed the file's own bytes: a WAV (every reader of states decodes WAV
    only) whose frames the slot uses all of, small enough. */
bool embedsAsItIs (const SampleLoader::Decoded& decoded, size_t fileBytes)
{
    using namespace SampleLoader;

    return decoded.isWav && (juce::int64) fileBytes <= kMaxEmbeddedBytes && decoded.fileFrames <= kMaxFrames
           && decoded.fileChannels <= kMaxChannels;
}

/** The file's own bytes when a state can embed them, else the frames the slot uses, as a WAV
    at the file's depth. */
std::shared_ptr<const juce::MemoryBlock> stateBytesFor (const SampleLoader::Decoded& decoded,
                                                        std::shared_ptr<const juce::MemoryBlock> original)
{
    if (original != nullptr && embedsAsItIs (decoded, original->getSize()))
        return original;

    return SampleLoader::encodeWav (decoded.frames, decoded.rate, decoded.wavBitsPerSample);
}

std::shared_ptr<const RawSample> build (const SampleLoader::Decoded& decoded,
                                        double targetRate,
                                        std::shared_ptr<const juce::MemoryBlock> stateBytes)
{
    auto raw = std::make_shared<RawSample>();
    raw->buffer = SampleLoader::convertRate (decoded.frames, decoded.rate, targetRate);
    raw->numChannels = raw->buffer.getNumChannels();
    raw->length = raw->buffer.getNumSamples();
    raw->rate = targetRate;
    raw->stateBytes = std::move (stateBytes);

    if (raw->length <= 0)
        return nullptr;

    return raw;
}
} // namespace

namespace SampleLoader
{
std::optional<Decoded> decode (std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr)
        return std::nullopt;

    // The reader owns the stream; the count stays readable while the reader lives.
    auto counting = std::make_unique<CountingStream> (std::move (stream));
    auto& counted = *counting;
    std::unique_ptr<juce::AudioFormatReader> reader (knownFormats().createReaderFor (std::move (counting)));

    if (reader == nullptr || ! isPlausible (*reader))
        return std::nullopt;

    Decoded decoded;
    decoded.rate = reader->sampleRate;
    decoded.fileChannels = (int) reader->numChannels;
    decoded.fileFrames = reader->lengthInSamples;
    decoded.isWav = reader->getFormatName().startsWith ("WAV");
    decoded.wavBitsPerSample = wavDepthFor (*reader);

    // A PCM header may claim more frames than the file holds (a truncated file), and its reader
    // pads the missing ones with silence: no more frames are read than the bytes can hold, and
    // of those only the ones the bytes delivered are kept. The frame size is never more than the
    // file's, so neither bound cuts a frame that is there.
    const auto pcm = isPcm (*reader);
    const auto bytesPerFrame = (juce::int64) reader->numChannels * (juce::int64) reader->bitsPerSample / 8;
    auto count = juce::jmin (reader->lengthInSamples, (juce::int64) kMaxFrames);

    if (const auto fileBytes = counted.getTotalLength(); pcm && fileBytes >= 0)
        count = juce::jmin (count, fileBytes / bytesPerFrame);

    if (count <= 0)
        return std::nullopt;

    const auto channels = juce::jmin (decoded.fileChannels, kMaxChannels);
    decoded.frames.setSize (channels, (int) count);
    decoded.frames.clear();
    counted.delivered = 0;

    if (! reader->read (decoded.frames.getArrayOfWritePointers(), channels, 0, (int) count))
        return std::nullopt;

    if (pcm && counted.delivered < count * bytesPerFrame)
    {
        const auto present = (int) (counted.delivered / bytesPerFrame);

        if (present <= 0)
            return std::nullopt;

        decoded.frames.setSize (channels, present, true);
    }

    sanitise (decoded.frames);
    return decoded;
}

std::optional<Decoded> decode (const void* data, size_t size)
{
    if (data == nullptr || size == 0)
        return std::nullopt;

    return decode (std::make_unique<juce::MemoryInputStream> (data, size, false));
}

juce::AudioBuffer<float> convertRate (const juce::AudioBuffer<float>& frames, double sourceRate, double targetRate)
{
    const auto channels = frames.getNumChannels();
    const auto count = frames.getNumSamples();

    if (sourceRate == 0.0 || std::abs ((float) sourceRate - (float) targetRate) < 0.01f
        || ! (targetRate > 0.0) || ! std::isfinite (targetRate))
    {
        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (frames);
        return copy;
    }

    const auto m = targetRate / sourceRate;
    const auto wanted = std::floor ((double) count * m);
    const auto length = (int) juce::jlimit (0.0, (double) kMaxFrames, wanted);

    juce::AudioBuffer<float> result (channels, length);

    for (int ch = 0; ch < channels; ++ch)
    {
        const auto* in = frames.getReadPointer (ch);
        auto* out = result.getWritePointer (ch);

        for (int k = 0; k < length; ++k)
            out[k] = in[juce::jmin ((int) (k / m), count - 1)];
    }

    return result;
}

std::shared_ptr<const juce::MemoryBlock> encodeWav (const juce::AudioBuffer<float>& frames, double rate, int bitsPerSample)
{
    const auto headerRate = std::round (rate);

    if (! (headerRate >= 1.0 && headerRate <= (double) std::numeric_limits<int>::max()) || frames.getNumChannels() == 0
        || ! (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32))
        return nullptr;

    auto bytes = std::make_shared<juce::MemoryBlock>();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (new juce::MemoryOutputStream (*bytes, false),
                             headerRate,
                             (unsigned int) frames.getNumChannels(),
                             bitsPerSample,
                             {},
                             0));

    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (frames, 0, frames.getNumSamples()))
        return nullptr;

    writer.reset(); // completes the header

    return bytes;
}

std::shared_ptr<const RawSample> load (const ThumpData& reference, double targetRate)
{
    if (reference.getData() != nullptr && reference.getSize() > 0)
    {
        auto decoded = decode (reference.getData(), reference.getSize());

        if (! decoded)
            return nullptr;

        std::shared_ptr<const juce::MemoryBlock> bytes;

        if (embedsAsItIs (*decoded, reference.getSize()))
            bytes = reference.ownsData() ? reference.getOwnedBytes()
                                         : std::make_shared<const juce::MemoryBlock> (reference.getData(), reference.getSize());

        return build (*decoded, targetRate, stateBytesFor (*decoded, std::move (bytes)));
    }

    auto stream = RegularFile::open (reference.getPath(), kMaxFileBytes);

    if (stream == nullptr)
        return nullptr;

    if (stream->getTotalLength() <= kMaxEmbeddedBytes)
    {
        // Small enough to keep: read once, decode from memory, embed the same bytes in states.
        auto whole = std::make_shared<juce::MemoryBlock>();
        stream->readIntoMemoryBlock (*whole);
        auto decoded = decode (whole->getData(), whole->getSize());

        if (! decoded)
            return nullptr;

        return build (*decoded, targetRate, stateBytesFor (*decoded, std::move (whole)));
    }

    auto decoded = decode (std::move (stream));

    if (! decoded)
        return nullptr;

    return build (*decoded, targetRate, encodeWav (decoded->frames, decoded->rate, decoded->wavBitsPerSample));
}

std::shared_ptr<const RawSample> reload (const RawSample& sample, double targetRate)
{
    if (sample.stateBytes == nullptr)
        return nullptr;

    auto decoded = decode (sample.stateBytes->getData(), sample.stateBytes->getSize());

    if (! decoded)
        return nullptr;

    return build (*decoded, targetRate, sample.stateBytes);
}
} // namespace SampleLoader
