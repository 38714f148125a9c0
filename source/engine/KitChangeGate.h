#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    Lets the message thread replace the whole kit between two blocks without the audio thread
    ever waiting: the message thread asks the gate to close, the audio thread fades its next
    block out and from then on renders nothing (the blocks still come on time, silent) until the
    message thread opens the gate again; the first block after that fades in. So the audio thread
    hears either the whole old kit or the whole new one, never a kit half loaded.
*/
class KitChangeGate
{
public:
    /** What the audio thread does with one block. */
    enum class Pass
    {
        play,    // render as usual
        fadeOut, // render, fading the outputs to silence; the gate is closed after it
        held,    // render nothing
        fadeIn   // render, fading the outputs in from silence
    };

    /** Closes the gate: returns once the audio thread has faded out, or at once when no block
        has come for a while (nothing plays, so there is nothing to fade), or after timeoutMs
        at the latest. Message thread. */
    void close (int timeoutMs = kDefaultCloseTimeoutMs);

    /** Opens the gate again; the next block fades in. Message thread. */
    void open() noexcept;

    /** True between close() and open(). Any thread. */
    bool isClosed() const noexcept;

    /** Blocks are coming (the last one less than kIdleAfterMs ago). Any thread. */
    bool blocksArrive() const noexcept;

    /** At the start of every block. Audio thread; never waits. */
    Pass beginBlock() noexcept;

    /** At the end of every block begun (also one left unrendered). Audio thread. */
    void endBlock (Pass pass) noexcept;

    /** Scales a channel by the fade of pass: 1 → 0 for fadeOut, 0 → 1 for fadeIn, untouched
        otherwise. Audio thread. */
    static void applyFade (Pass pass, float* samples, int numSamples) noexcept;

    static constexpr int kDefaultCloseTimeoutMs = 500;

    /** Blocks further apart than this mean that nothing is playing. */
    static constexpr juce::uint32 kIdleAfterMs = 250;

private:
    enum State
    {
        kOpen,
        kClosing,
        kClosed,
        kOpening
    };

    std::atomic<int> state { kOpen };
    std::atomic<juce::uint32> lastBlockMs { 0 };
    std::atomic<bool> blockSeen { false };
};
