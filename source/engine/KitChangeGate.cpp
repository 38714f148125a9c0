/*
 * Gates kit changes between the message thread and the audio thread through one atomic state.
 * close sets kClosing and polls every millisecond until endBlock has moved the state to kClosed,
 * blocks stop arriving, or the timeout runs out; it then sets kClosed itself. beginBlock stamps
 * each block's time and maps the state to a Pass, and the first block after open moves kOpening to
 * kOpen while fading in.
 */
#include "KitChangeGate.h"

#include <thread>

void KitChangeGate::close (int timeoutMs)
{
    state.store (kClosing);
    const auto start = juce::Time::getMillisecondCounter();

    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps.
    while (state.load() == kClosing && blocksArrive() && (int) (juce::Time::getMillisecondCounter() - start) < timeoutMs)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    // Nothing plays (or the audio thread is late): no block has to fade, the gate is closed as it is.
    state.store (kClosed);
}

bool KitChangeGate::blocksArrive() const noexcept
{
    // Before the first block nothing counts as arriving, so close returns at once.
    return blockSeen.load() && juce::Time::getMillisecondCounter() - lastBlockMs.load() < kIdleAfterMs;
}

void KitChangeGate::open() noexcept
{
    state.store (kOpening);
}

bool KitChangeGate::isClosed() const noexcept
{
    const auto s = state.load();
    return s == kClosing || s == kClosed;
}

KitChangeGate::Pass KitChangeGate::beginBlock() noexcept
{
    lastBlockMs.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
    blockSeen.store (true, std::memory_order_relaxed);

    switch (state.load())
    {
        case kClosing: return Pass::fadeOut;
        case kClosed: return Pass::held;
        case kOpening:
        {
            auto expected = (int) kOpening;
            // The compare-exchange keeps a close() that arrives after the load from being
            // overwritten with kOpen.
            state.compare_exchange_strong (expected, kOpen);
            return Pass::fadeIn;
        }
        default: return Pass::play;
    }
}

void KitChangeGate::endBlock (Pass pass) noexcept
{
    if (pass == Pass::fadeOut)
    {
        auto expected = (int) kClosing;
        // Only kClosing becomes kClosed; if open() came in during the block, the state stays
        // kOpening.
        state.compare_exchange_strong (expected, kClosed);
    }
}

void KitChangeGate::applyFade (Pass pass, float* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0 || (pass != Pass::fadeOut && pass != Pass::fadeIn))
        return;

    // A linear ramp that ends exactly at its target: with 4 samples, fadeIn scales by 0.25, 0.5,
    // 0.75 and 1, and fadeOut by 0.75, 0.5, 0.25 and 0.
    const auto step = 1.0f / (float) numSamples;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto rising = (float) (i + 1) * step;
        samples[i] *= pass == Pass::fadeIn ? rising : 1.0f - rising;
    }
}
