/*
 * Tests ExtendedTimer's queue of delayed calls, run from its own timer or by processDueCalls,
 * where a call with a nonzero key replaces an earlier one of the same key, and the period sequence
 * of SlowDownExtendedTimer.
 */
#include "core/ExtendedTimer.h"

#include <gtest/gtest.h>

namespace
{
void pumpMessages (int milliseconds)
{
    // Timer callbacks only arrive through the JUCE dispatch loop, so a test that starts the timer
    // must pump it for longer than its delays.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

TEST (ExtendedTimer, KeyedCallsReplaceEachOtherAndUnkeyedOnesDoNot)
{
    ExtendedTimer timer;
    std::vector<int> ran;

    timer.callAfterDelay ([&] { ran.push_back (1); }, 20, 1);
    timer.callAfterDelay ([&] { ran.push_back (2); }, 20, 1);
    timer.callAfterDelay ([&] { ran.push_back (3); }, 20, 0);
    timer.callAfterDelay ([&] { ran.push_back (4); }, 20, 0);
    // The second key-1 call replaces the first while both key-0 calls stay queued: one plus two
    // makes three.
    EXPECT_EQ (timer.getNumQueuedCalls(), 3);

    timer.startTimer (5);
    pumpMessages (200);

    // The order of calls with equal delays is not checked, so the record is sorted first.
    std::sort (ran.begin(), ran.end());
    EXPECT_EQ (ran, (std::vector<int> { 2, 3, 4 }));
    EXPECT_EQ (timer.getNumQueuedCalls(), 0);
}

TEST (ExtendedTimer, CallsWaitForTheirTimeAndCancelAllDropsThem)
{
    ExtendedTimer timer;
    int ran = 0;

    timer.callAfterDelay ([&] { ++ran; }, 10000, 0);
    timer.processDueCalls();
    EXPECT_EQ (ran, 0);

    timer.cancelAll();
    EXPECT_EQ (timer.getNumQueuedCalls(), 0);
}

TEST (ExtendedTimer, ACallMayQueueAnother)
{
    ExtendedTimer timer;
    int ran = 0;

    timer.callAfterDelay ([&] { ++ran; timer.callAfterDelay ([&] { ++ran; }, 0, 0); }, 0, 0);
    timer.startTimer (5);
    pumpMessages (200);

    EXPECT_EQ (ran, 2);
}

TEST (SlowDownExtendedTimer, SlowsDownByAQuarterOfTheRemainingDistance)
{
    std::vector<int> periods { SlowDownExtendedTimer::kFastPeriodMs };

    for (int i = 0; i < 3; ++i)
        periods.push_back (SlowDownExtendedTimer::nextPeriod (periods.back()));

    // The expected values fit a slow period of 10000 ms: 100 + (10000 − 100) / 4 = 2575, then 2575
    // + 7425 / 4 truncates to 4431.
    EXPECT_EQ (periods, (std::vector<int> { 100, 2575, 4431, 5823 }));

    int p = 100;
    for (int i = 0; i < 100; ++i)
        p = SlowDownExtendedTimer::nextPeriod (p);

    EXPECT_LE (p, SlowDownExtendedTimer::kSlowPeriodMs);
    EXPECT_GT (p, 9990);
}
