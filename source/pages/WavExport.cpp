/*
 * Writes the samples into a hidden temporary file beside the target and only swaps it in after the
 * data has been written and flushed, so every early return leaves an existing target file
 * untouched.
 */
#include "WavExport.h"

namespace WavExport
{
juce::Result writeReplacing (const juce::AudioBuffer<float>& samples, int numSamples, double rate, const juce::File& target)
{
    // The negated test also rejects a NaN rate, which a plain rate <= 0.0 check would let through.
    if (numSamples <= 0 || numSamples > samples.getNumSamples() || samples.getNumChannels() <= 0 || ! (rate > 0.0))
        return juce::Result::fail ("nothing to save");

    if (target.isDirectory())
        return juce::Result::fail ("cannot save over the folder " + target.getFileName());

    juce::TemporaryFile temporary (target, juce::TemporaryFile::useHiddenFile);

    {
        // This inner scope ends before the swap, so the writer (which owns the stream once
        // released below) is destroyed and the temporary file closed first.
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile(), kStreamBufferBytes);

        if (! stream->openedOk())
            return juce::Result::fail ("cannot write to " + target.getParentDirectory().getFullPathName());

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(),
                                                                              kBitsPerSample, {}, 0));

        if (writer == nullptr)
            return juce::Result::fail ("cannot write a WAV file at this rate");

        stream.release(); // the writer owns it now

        if (! writer->writeFromAudioSampleBuffer (samples, 0, numSamples) || ! writer->flush())
            return juce::Result::fail ("could not write " + target.getFileName());
    }

    // On any failed return the TemporaryFile's destructor deletes the partial file.
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail ("could not replace " + target.getFileName());

    return juce::Result::ok();
}
} // namespace WavExport
