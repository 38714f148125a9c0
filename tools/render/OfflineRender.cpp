/*
 * Renders the instrument offline to a WAV file. run chooses the tempo, prepares the processor with
 * state and note map, builds a MIDI sequence from a file, the demo groove or a sequencer pattern,
 * and converts it to sample positions. A separate thread feeds the events block by block through
 * processBlock and writes each block while the main thread runs the JUCE message loop until the
 * render thread stops it. RenderPlayHead reports a steady 4/4 transport at the chosen tempo, and a
 * shared atomic flag set by requestStop is checked every block. Output goes to hidden temporary
 * files that replace the targets only after a successful render and a size check.
 */
#include "OfflineRender.h"

#include "DemoGroove.h"
#include "plugin/VorlaPulsorAudioProcessor.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>

namespace
{
constexpr int kBeatsPerBar = 4;
constexpr int kPatternPasses = 4;
constexpr int kWavBitsPerSample = 32; // IEEE float
constexpr int kMainChannels = 2;
constexpr double kProgressIntervalSeconds = 1.0;
// Reserved before rendering, so adding a block's events seldom needs to grow the buffer.
constexpr int kMidiBytesReserved = 256 * 1024;

std::atomic<bool> stopRequested { false };

/** A MIDI event at its sample position. */
struct TimedEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

// Rounds each timestamp to the nearest sample (0.5 s at 44100 Hz gives 22050) and drops events
// before zero or at or past length. The stable sort keeps the sequence's order for events on one
// sample.
std::vector<TimedEvent> toSamples (const juce::MidiMessageSequence& sequence, double sampleRate, juce::int64 length)
{
    std::vector<TimedEvent> events;

    for (const auto* holder : sequence)
    {
        const auto sample = static_cast<juce::int64> (std::llround (holder->message.getTimeStamp() * sampleRate));

        if (sample >= 0 && sample < length)
            events.push_back ({ sample, holder->message });
    }

    std::stable_sort (events.begin(), events.end(), [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; });
    return events;
}

/** Prints how far a long render has come, at most once a second. Render thread. */
class ProgressReport
{
public:
    // lastPrinted starts at the start time, so nothing prints during the first second.
    ProgressReport (juce::int64 totalSamples, double sampleRate)
        : total (totalSamples), rate (sampleRate), started (clock::now()), lastPrinted (started) {}

    void update (juce::int64 done)
    {
        const auto now = clock::now();

        if (std::chrono::duration<double> (now - lastPrinted).count() < kProgressIntervalSeconds)
            return;

        lastPrinted = now;
        printed = true;
        // At 220500 of 441000 samples at 44100 Hz this prints 50% (5.0 of 10.0 s).
        std::cerr << "pulsor-render: " << juce::roundToInt (100.0 * (double) done / (double) total) << "% ("
                  << juce::String ((double) done / rate, 1) << " of " << juce::String ((double) total / rate, 1)
                  << " s)" << std::endl;
    }

    void finish()
    {
        // Only renders long enough to have printed progress report the total time.
        if (printed)
            std::cerr << "pulsor-render: done in "
                      << juce::String (std::chrono::duration<double> (clock::now() - started).count(), 1) << " s"
                      << std::endl;
    }

private:
    using clock = std::chrono::steady_clock;

    const juce::int64 total;
    const double rate;
    const clock::time_point started;
    clock::time_point lastPrinted;
    bool printed = false;
};
} // namespace

//==============================================================================
RenderPlayHead::RenderPlayHead (double rate, double bpm) : sampleRate (rate), tempo (bpm) {}

void RenderPlayHead::setPosition (juce::int64 samplePosition, bool isPlaying) noexcept
{
    position = samplePosition;
    playing = isPlaying;
}

// At position 88200, 44100 Hz and 120 bpm: 2 s, ppq 4, bar 1, last bar start at ppq 4.
juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    const auto seconds = (double) position / sampleRate;
    const auto ppq = seconds * tempo / 60.0;
    const auto bar = std::floor (ppq / kBeatsPerBar);

    PositionInfo info;
    info.setBpm (tempo);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { kBeatsPerBar, 4 });
    info.setTimeInSamples (position);
    info.setTimeInSeconds (seconds);
    info.setPpqPosition (ppq);
    info.setPpqPositionOfLastBarStart (bar * kBeatsPerBar);
    info.setBarCount (static_cast<juce::int64> (bar));
    info.setIsPlaying (playing);
    info.setIsRecording (false);
    info.setIsLooping (false);
    return info;
}

//==============================================================================
OfflineRender::OfflineRender (const RenderOptions& o, Inputs i) : options (o), inputs (std::move (i)) {}

void OfflineRender::requestStop() noexcept
{
    stopRequested.store (true);
}

// An explicit tempo wins; otherwise a MIDI file's first tempo is used only inside the allowed
// range, else the default tempo in the options.
double OfflineRender::playHeadTempo (const RenderOptions& o, const MidiFileContents& midi)
{
    if (o.tempoGiven)
        return o.tempo;

    if (o.source == RenderOptions::Source::midiFile && midi.firstTempo.has_value()
        && *midi.firstTempo >= RenderOptions::kMinTempo && *midi.firstTempo <= RenderOptions::kMaxTempo)
        return *midi.firstTempo;

    return o.tempo;
}

// A given duration yields at least one sample. A pattern plays four bars: 16 beats at 120 bpm is 8
// s, 352800 samples at 44100 Hz. Otherwise the events' end plus the tail, rounded up.
juce::int64 OfflineRender::defaultLength (const RenderOptions& o, double eventsEndSeconds, double tempo)
{
    if (o.seconds.has_value())
        return juce::jmax<juce::int64> (1, std::llround (*o.seconds * o.sampleRate));

    if (o.source == RenderOptions::Source::pattern)
        return std::llround (kPatternPasses * kBeatsPerBar * 60.0 / tempo * o.sampleRate);

    return juce::jmax<juce::int64> (1, static_cast<juce::int64> (std::ceil ((eventsEndSeconds + o.tailSeconds) * o.sampleRate)));
}

juce::String OfflineRender::run()
{
    const auto rate = options.sampleRate;
    const auto blockSize = options.blockSize;
    const auto tempo = playHeadTempo (options, inputs.midi);

    auto processor = std::make_unique<VorlaPulsorAudioProcessor>();
    const auto numProcessorChannels = processor->getTotalNumOutputChannels();
    // With allBuses every output channel is written, otherwise the two main channels.
    const auto numWrittenChannels = options.allBuses ? numProcessorChannels : kMainChannels;

    if (numProcessorChannels < numWrittenChannels)
        return "the instrument has only " + juce::String (numProcessorChannels) + " output channels";

    processor->setRateAndBufferSizeDetails (rate, blockSize);

    if (! inputs.state.isEmpty())
        processor->setStateInformation (inputs.state.getData(), (int) inputs.state.getSize());

    if (options.noteMap)
        processor->setNoteMap (*options.noteMap);

    auto& sequencer = processor->getModel().sequencer;

    if (options.source == RenderOptions::Source::pattern)
    {
        // The built-in sequencer loops the pattern that the single note-on below selects.
        sequencer.sequencerMode = true;
        sequencer.sequencerType = 1; // loop
    }

    processor->prepareToPlay (rate, blockSize);

    // What to play, in seconds; the demo follows the kit the state may have changed.
    juce::MidiMessageSequence sequence;
    double eventsEnd = 0.0;

    switch (options.source)
    {
        case RenderOptions::Source::midiFile:
            sequence = inputs.midi.events;
            eventsEnd = inputs.midi.endSeconds;
            break;

        case RenderOptions::Source::demo:
            // The note map is read from the model, so one set from the state or options shapes the
            // demo's notes.
            sequence = DemoGroove::makeSequence (processor->getModel().slotTable, tempo, processor->getModel().noteMap.load());
            eventsEnd = DemoGroove::lengthSeconds (tempo);
            break;

        case RenderOptions::Source::pattern:
            sequence.addEvent (juce::MidiMessage::noteOn (1, options.pattern, 1.0f), 0.0);
            break;

        case RenderOptions::Source::none:
            // Returns before any output file is created.
            return "nothing to render";
    }

    const auto totalSamples = defaultLength (options, eventsEnd, tempo);
    // Events past the render length are dropped here.
    const auto events = toSamples (sequence, rate, totalSamples);

    // The WAV goes to a hidden file beside the target and replaces it only at the end.
    juce::TemporaryFile temporary (options.outputFile, juce::TemporaryFile::useHiddenFile);
    std::unique_ptr<juce::AudioFormatWriter> writer;

    {
        auto stream = temporary.getFile().createOutputStream();

        if (stream == nullptr || stream->failedToOpen())
            return "cannot write output file " + options.outputFile.getFullPathName();

        // If this fails the stream is still owned here and freed at the end of the scope.
        writer.reset (juce::WavAudioFormat().createWriterFor (stream.get(), rate, (unsigned int) numWrittenChannels, kWavBitsPerSample, {}, 0));

        if (writer == nullptr)
            return "cannot write a " + juce::String (numWrittenChannels) + "-channel WAV file at " + juce::String (rate) + " Hz";

        stream.release(); // the writer owns it now
    }

    // Lives on this stack; it is detached from the processor below before it goes out of scope.
    RenderPlayHead playHead (rate, tempo);
    processor->setPlayHead (&playHead);

    juce::String renderError;

    // Captures everything by reference and is joined before run returns. It calls stopDispatchLoop
    // on every way out of its loop, which lets the main thread's dispatch loop return.
    std::thread renderThread ([&]
    {
        juce::AudioBuffer<float> buffer (numProcessorChannels, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (kMidiBytesReserved);

        // Silence in real time, not written, while the first block's background work settles.
        const auto prerollBlocks = (int) std::ceil (kPrerollSeconds * rate / blockSize);
        const auto prerollStart = std::chrono::steady_clock::now();

        for (int i = 0; i < prerollBlocks && ! stopRequested.load(); ++i)
        {
            // The preroll reports position zero and a stopped transport.
            playHead.setPosition (0, false);
            midi.clear();
            processor->processBlock (buffer, midi);

            const auto due = std::chrono::duration<double> ((i + 1) * (double) blockSize / rate);
            std::this_thread::sleep_until (prerollStart + std::chrono::duration_cast<std::chrono::steady_clock::duration> (due));
        }

        // Grain textures are built in the background; the render starts once they stand, so that
        // it does not depend on timing.
        processor->waitForTextureBuilds();

        ProgressReport progress (totalSamples, rate);
        std::vector<const float*> channels ((size_t) numWrittenChannels + 1, nullptr);
        size_t nextEvent = 0;

        for (juce::int64 position = 0; position < totalSamples; position += blockSize)
        {
            if (stopRequested.load())
            {
                renderError = "interrupted";
                break;
            }

            midi.clear();

            // Events are sorted, so nextEvent only moves forward; with blocks of 512, an event at
            // sample 1000 in the block at 512 gets offset 488.
            for (; nextEvent < events.size() && events[nextEvent].sample < position + blockSize; ++nextEvent)
                midi.addEvent (events[nextEvent].message, (int) (events[nextEvent].sample - position));

            playHead.setPosition (position, true);
            processor->processBlock (buffer, midi);

            for (int ch = 0; ch < numWrittenChannels; ++ch)
                channels[(size_t) ch] = buffer.getReadPointer (ch);

            // The last block may be partial: with 1000 samples and blocks of 512, the second
            // writes 488.
            const auto toWrite = (int) juce::jmin<juce::int64> (blockSize, totalSamples - position);

            if (! writer->writeFromFloatArrays (channels.data(), numWrittenChannels, toWrite))
            {
                renderError = "cannot write output file " + options.outputFile.getFullPathName();
                break;
            }

            // Reports the samples written so far, including this block.
            progress.update (position + toWrite);
        }

        progress.finish();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    });

    juce::MessageManager::getInstance()->runDispatchLoop();
    // Joined only after the dispatch loop has been stopped by the render thread.
    renderThread.join();

    processor->setPlayHead (nullptr);
    processor->releaseResources();

    // On error the temporary file is not moved, so the target stays as it was.
    if (renderError.isNotEmpty())
        return renderError;

    // Flushed before the size check so the data on disk is complete.
    writer.reset(); // completes the header

    // One second of stereo 32-bit float at 44100 Hz needs 44100 · 2 · 4 = 352800 bytes; a smaller
    // file means data went missing.
    const auto dataBytes = totalSamples * numWrittenChannels * (kWavBitsPerSample / 8);

    if (temporary.getFile().getSize() < dataBytes)
        return "cannot write output file " + options.outputFile.getFullPathName();

    // The state is written aside before the WAV appears, so that either both outputs appear or
    // neither does.
    std::unique_ptr<juce::TemporaryFile> stateTemporary;

    // State is saved only when a state file was named.
    if (options.saveStateFile != juce::File())
    {
        juce::MemoryBlock state;
        processor->getStateInformation (state);
        stateTemporary = std::make_unique<juce::TemporaryFile> (options.saveStateFile, juce::TemporaryFile::useHiddenFile);

        if (! stateTemporary->getFile().replaceWithData (state.getData(), state.getSize()))
            return "cannot write state file " + options.saveStateFile.getFullPathName();
    }

    // The WAV replaces its target first, then the state file.
    if (! temporary.overwriteTargetFileWithTemporary())
        return "cannot replace output file " + options.outputFile.getFullPathName();

    if (stateTemporary != nullptr && ! stateTemporary->overwriteTargetFileWithTemporary())
        return "cannot replace state file " + options.saveStateFile.getFullPathName();

    return {};
}
