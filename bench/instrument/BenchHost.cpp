/*
 * Sets up one processor with a kit and drives it block by block as a host would. The constructor
 * writes the kit into the slot table and prepares the processor. settle() then renders silence at
 * real-time pace until the processor reports it has settled. render() feeds scheduled MIDI and
 * times each processBlock. Both settle() and render() advance the same playedSamples, so the play
 * head position keeps running from one call to the next.
 */
#include "BenchHost.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace BenchHost
{
namespace
{
using Clock = std::chrono::steady_clock;

constexpr int kMidiBytesReserved = 64 * 1024;
// settle() does not ask isSettled before this much time has passed, so at least about 188 blocks
// of silence (0.5 s at 48 kHz / 128) are always rendered.
constexpr double kMinSettleSeconds = 0.5;
} // namespace

double secondsOf (const std::function<void()>& fn)
{
    const auto start = Clock::now();
    fn();
    return std::chrono::duration<double> (Clock::now() - start).count();
}

//==============================================================================
Instance::Instance (const Kit& kit)
    : owned (std::make_unique<VorlaPulsorAudioProcessor>()),
      buffer (ThudraSynthesizer::kNumOutputChannels, kBlockSize)
{
    // All user slot types are written first, then recomputeFirstNotes runs once over the finished
    // table, before prepareToPlay sees the kit.
    auto& table = owned->getModel().slotTable;

    for (int i = 0; i < kNumUserSlots; ++i)
        table.setType (i, kit[(size_t) i]);

    table.recomputeFirstNotes();
    // The play head is attached before prepareToPlay, so the processor has a position from its
    // first block onwards.
    owned->setPlayHead (&playHead);
    owned->setRateAndBufferSizeDetails (kSampleRate, kBlockSize);
    owned->prepareToPlay (kSampleRate, kBlockSize);
    // Reserving the MIDI bytes up front lets the events added during timed blocks fit without the
    // buffer growing.
    midi.ensureSize (kMidiBytesReserved);
}

Instance::~Instance()
{
    // playHead is declared after owned, so it is destroyed first; detaching it here stops the
    // processor from holding a pointer to a destroyed play head.
    owned->setPlayHead (nullptr);
}

bool Instance::texturesBuilt() const
{
    return owned->waitForTextureBuilds (0);
}

double Instance::settle (double maxSeconds)
{
    const auto start = Clock::now();
    const auto blockSeconds = kBlockSize / kSampleRate;
    int blocks = 0;

    for (;;)
    {
        const auto elapsed = std::chrono::duration<double> (Clock::now() - start).count();

        bool settled = false;

        // isSettled is read on the message thread and only after the minimum time; until then
        // settled stays false.
        if (elapsed >= kMinSettleSeconds)
            onMessageThread ([&] { settled = owned->isSettled(); });

        // The check comes before rendering, so the call returns as soon as the processor is
        // settled or maxSeconds has passed, without one more block.
        if (settled || elapsed >= maxSeconds)
            return elapsed;

        midi.clear();
        playHead.position = playedSamples;
        owned->processBlock (buffer, midi);
        playedSamples += kBlockSize;
        ++blocks;

        // Each due time counts from start and the block count, not from the last wake-up, so
        // oversleeping does not add up; block 10 is due 10 × 128 / 48000 ≈ 26.7 ms after start.
        const auto due = start + std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blocks * blockSeconds));
        std::this_thread::sleep_until (due);
    }
}

bool Instance::slotSounds (int slot)
{
    // A slot without contents counts as silent; otherwise both the main voices and the extra
    // voices are checked.
    auto* contents = owned->getEngine().getSlot (slot).getContents();

    if (contents == nullptr)
        return false;

    for (auto& voice : contents->voices)
        if (voice->isVoiceActive())
            return true;

    for (auto* voice : contents->extraVoices)
        if (voice->isVoiceActive())
            return true;

    return false;
}

std::vector<double> Instance::render (const Schedule& schedule, juce::int64 numSamples, const std::function<bool (bool)>& keepBlock)
{
    std::vector<double> micros;
    micros.reserve ((size_t) (numSamples / kBlockSize + 1));
    size_t next = 0;
    const auto cpuStart = threadCpuSeconds();

    for (juce::int64 position = 0; position < numSamples; position += kBlockSize)
    {
        Scenarios::fillBlock (schedule, next, position, kBlockSize, midi);
        // Any event the schedule put into this block counts as a note start.
        const auto noteStarted = ! midi.isEmpty();
        playHead.position = playedSamples;

        // Only processBlock sits between the two clock reads, so the time spent in fillBlock and
        // keepBlock is left out of each block's figure.
        const auto start = Clock::now();
        owned->processBlock (buffer, midi);
        const auto end = Clock::now();

        playedSamples += kBlockSize;

        // With no keepBlock given, every block is kept.
        if (! keepBlock || keepBlock (noteStarted))
            micros.push_back (std::chrono::duration<double, std::micro> (end - start).count());
    }

    // The CPU time covers the whole loop, kept and dropped blocks alike, plus the untimed
    // fillBlock work.
    cpuSeconds = threadCpuSeconds() - cpuStart;
    return micros;
}
} // namespace BenchHost
