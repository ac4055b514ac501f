/*
 * Checks the processing clock against its real thread, and the trace against a counter with
 * scripted readings. In the clock tests the thread only announces a tick through the waker. The
 * test thread waits for that wake-up and then takes the tick with RunPendingTick or a stop, so the
 * tick callbacks can change plain fixture fields without a lock. The trace tests install their
 * counter as the global clock source, query its frequency again after each change, and remove it
 * at the end.
 */
#include "engine/core/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/core/trace.h"
#include "engine/core/time.h"
#include "platform/clock.h"

namespace fw {
namespace {

// Counts the clock thread's wake-ups; the test thread plays the main thread.
class TestWaker : public IMainThreadWaker {
public:
    void WakeMainThread() override {
        {
            std::lock_guard lock(mutex_);
            ++wakes_;
        }
        // Notified after the lock is released, so a woken waiter can take the mutex at once. The
        // count itself changes under the lock, so a waiter cannot miss it between its check and
        // its sleep.
        changed_.notify_all();
    }
    // Only a guard against hanging: a working clock wakes within its interval.
    bool WaitForWakes(int count) {
        std::unique_lock lock(mutex_);
        // The count is a running total, so wake-ups from before the call satisfy it too. The
        // result is false only if the total is still short after ten seconds.
        return changed_.wait_for(lock, std::chrono::seconds(10),
                                 [&] { return wakes_ >= count; });
    }

    int Wakes() {
        std::lock_guard lock(mutex_);
        return wakes_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int wakes_ = 0;
};

struct ClockThread : ::testing::Test {
    TestWaker waker;
    int interval = 1;
    int threadsCreated = 0;
    int ticks = 0;
    std::function<void()> onTick;
    // Declared after the waker and the fields its callbacks use, so it is destroyed before them
    // and its thread cannot reach a dead waker.
    TProcessingClock clock{waker,
                           [this] {
                               ++ticks;
                               if (onTick) onTick();
                           },
                           [this] {
                               // Asked once for each new thread, which is why this callback can
                               // also count the threads.
                               ++threadsCreated;
                               return interval;
                           }};
    // Total of wake-ups already dealt with; waiting for one more means waiting for a new one.
    int wakesSeen = 0;

    // Waits for the next hand-over and runs it, as the main thread's queued call would. Wakes
    // whose tick a stopTimer already ran are stale and skipped.
    void RunNextTick() {
        do {
            ASSERT_TRUE(waker.WaitForWakes(++wakesSeen)) << "no tick was handed over";
            // Catches up with wake-ups that came in together. With 1 seen and 3 counted, the wait
            // for 2 succeeds at once, this sets 3, and the next wait is for 4.
            wakesSeen = waker.Wakes();
        } while (!clock.TickPending());
        clock.RunPendingTick();
    }
};

TEST_F(ClockThread, StartsStoppedAndTheFirstStartRunsTicksThatWaitForTheMainThread) {
    // A new clock already counts one stop, so a single start brings it to 0, the only count at
    // which it runs.
    EXPECT_EQ(clock.StopCount(), 1);
    EXPECT_FALSE(clock.Running());
    clock.startTimer();
    EXPECT_EQ(clock.StopCount(), 0);
    EXPECT_TRUE(clock.Running());
    EXPECT_EQ(threadsCreated, 1);

    // The thread hands over and then waits: the tick runs only when the main thread takes it.
    ASSERT_TRUE(waker.WaitForWakes(++wakesSeen));
    EXPECT_TRUE(clock.TickPending());
    EXPECT_EQ(ticks, 0);
    clock.RunPendingTick();
    EXPECT_EQ(ticks, 1);
    EXPECT_FALSE(clock.TickPending());
    RunNextTick();
    EXPECT_EQ(ticks, 2);

    // A start while running changes nothing.
    clock.startTimer();
    EXPECT_EQ(clock.StopCount(), 0);
    EXPECT_EQ(threadsCreated, 1);
}

// The count goes 1, 0, 1, 2, 1, 0 here. Only the steps that reach or leave 0 touch the thread, so
// the start from 2 to 1 creates none.
TEST_F(ClockThread, OnlyTheOutermostPairEndsAndCreatesTheThread) {
    clock.startTimer();
    clock.stopTimer();
    EXPECT_FALSE(clock.Running());
    EXPECT_EQ(clock.StopCount(), 1);
    clock.stopTimer();
    EXPECT_EQ(clock.StopCount(), 2);
    clock.startTimer();
    EXPECT_EQ(clock.StopCount(), 1);
    EXPECT_FALSE(clock.Running());
    EXPECT_EQ(threadsCreated, 1);
    clock.startTimer();
    EXPECT_EQ(clock.StopCount(), 0);
    EXPECT_TRUE(clock.Running());
    EXPECT_EQ(threadsCreated, 2);

    // An unpaired start at 0 does not push the count below 0.
    clock.startTimer();
    EXPECT_EQ(clock.StopCount(), 0);
    clock.stopTimer();
    EXPECT_EQ(clock.StopCount(), 1);
    EXPECT_FALSE(clock.Running());
}

TEST_F(ClockThread, PauseSurvivesStopStartPairsAndUnpausingStartsANewThread) {
    clock.startTimer();
    clock.TogglePause();
    EXPECT_TRUE(clock.Paused());
    EXPECT_FALSE(clock.Running());
    // The pause counts as one stop of its own, which the balanced pair below adds to and takes
    // away from without ending the pause.
    EXPECT_EQ(clock.StopCount(), 1);

    // An operation such as opening a desktop stops and restarts the clock.
    { TStoppedClock hold(&clock); EXPECT_EQ(clock.StopCount(), 2); }
    EXPECT_EQ(clock.StopCount(), 1);
    EXPECT_FALSE(clock.Running());
    EXPECT_EQ(threadsCreated, 1);

    clock.TogglePause();
    EXPECT_FALSE(clock.Paused());
    EXPECT_TRUE(clock.Running());
    EXPECT_EQ(clock.StopCount(), 0);
    EXPECT_EQ(threadsCreated, 2);
    const int before = ticks; // pausing may have run the first thread's last tick
    RunNextTick();
    EXPECT_EQ(ticks, before + 1);
}

TEST_F(ClockThread, PausingWhileAnOperationHoldsTheClockKeepsItStoppedAfterwards) {
    clock.startTimer();
    {
        TStoppedClock hold(&clock);
        clock.TogglePause();
        // One stop from the hold and one from the pause. The end of the block takes back only the
        // hold's, so the count stays at 1 until the pause is lifted.
        EXPECT_EQ(clock.StopCount(), 2);
    }
    EXPECT_FALSE(clock.Running());
    EXPECT_EQ(clock.StopCount(), 1);
    clock.TogglePause();
    EXPECT_TRUE(clock.Running());
}

TEST_F(ClockThread, StopRunsTheTickHandedOverMeanwhileBeforeItReturns) {
    clock.startTimer();
    // Without this wait the stop could come before any hand-over, and there would be no tick for
    // it to run.
    ASSERT_TRUE(waker.WaitForWakes(++wakesSeen));
    EXPECT_EQ(ticks, 0);
    // Starts at a value no stop count has, so a callback that never ran cannot pass for a count of
    // 0.
    int stopCountDuringTick = -1;
    onTick = [&] { stopCountDuringTick = clock.StopCount(); };
    clock.stopTimer();
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(stopCountDuringTick, 0); // before the caller's change
    EXPECT_FALSE(clock.Running());

    // The queued call of that hand-over arrives late and finds nothing to run.
    clock.RunPendingTick();
    EXPECT_EQ(ticks, 1);
}

TEST_F(ClockThread, AChangedIntervalTakesEffectWhenTheNextThreadIsCreated) {
    clock.startTimer();
    ASSERT_NE(clock.Thread(), nullptr);
    EXPECT_EQ(clock.Thread()->Interval(), 1);
    interval = 7;
    // A whole tick passes after the change, to show that the running thread keeps its old
    // interval.
    RunNextTick();
    EXPECT_EQ(clock.Thread()->Interval(), 1);
    { TStoppedClock hold(&clock); }
    // The empty hold above took the count from 0 to 1 and back, which replaced the thread. It is
    // therefore fetched again.
    ASSERT_NE(clock.Thread(), nullptr);
    EXPECT_EQ(clock.Thread()->Interval(), 7);
}

TEST_F(ClockThread, AFailingTickIsReportedAndTheClockGoesOn) {
    std::vector<std::string> reported;
    clock.SetErrorReporter([&](const std::exception& e) { reported.push_back(e.what()); });
    int call = 0;
    // Refers to locals that are gone before the fixture destroys the clock. That works because
    // destruction does not run a pending tick, as the ClockShutdown test checks.
    onTick = [&] {
        ++call;
        if (call == 1) throw std::runtime_error("module failed");
        // An int is no std::exception, yet the reporter takes one, so the clock has to supply an
        // exception with a text of its own.
        if (call == 2) throw 42;
    };
    clock.startTimer();
    RunNextTick();
    RunNextTick();
    RunNextTick();
    EXPECT_EQ(ticks, 3);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0], "module failed");
    EXPECT_FALSE(reported[1].empty());
    EXPECT_TRUE(clock.Running());
    EXPECT_FALSE(clock.InTick());
}

TEST_F(ClockThread, AFailingReporterDoesNotStallTheClock) {
    clock.SetErrorReporter([](const std::exception&) { throw std::runtime_error("reporter"); });
    onTick = [] { throw std::runtime_error("tick"); };
    clock.startTimer();
    RunNextTick();
    // A second tick can only arrive if the first was completed despite both exceptions, leaving
    // the thread free to hand over again.
    RunNextTick();
    EXPECT_EQ(ticks, 2);
}

// The thread waits until its tick has been dealt with, so a stop that waited for the thread from
// inside that tick would never return.
TEST_F(ClockThread, StoppingFromInsideATickIsRefusedInsteadOfDeadlocking) {
    bool stopRefused = false;
    bool pauseRefused = false;
    onTick = [&] {
        // Each call has its own try, so the refusal of the first does not skip the second. A
        // refusal must also leave the count and the pause as they were.
        try { clock.stopTimer(); } catch (const Exception&) { stopRefused = true; }
        try { clock.TogglePause(); } catch (const Exception&) { pauseRefused = true; }
    };
    clock.startTimer();
    RunNextTick();
    EXPECT_TRUE(stopRefused);
    EXPECT_TRUE(pauseRefused);
    EXPECT_FALSE(clock.Paused());
    EXPECT_EQ(clock.StopCount(), 0);
    EXPECT_TRUE(clock.Running());

    // Uncaught, the refusal reaches the reporter and the clock still runs.
    std::string reported;
    clock.SetErrorReporter([&](const std::exception& e) { reported = e.what(); });
    onTick = [&] { clock.stopTimer(); };
    RunNextTick();
    EXPECT_NE(reported.find("inside a processing tick"), std::string::npos) << reported;
    EXPECT_TRUE(clock.Running());
}

TEST_F(ClockThread, ANestedEventLoopInsideATickDoesNotRunItAgain) {
    // The tick must stop being pending before its callback runs; otherwise this call would enter
    // the callback again without end.
    onTick = [&] { clock.RunPendingTick(); };
    clock.startTimer();
    RunNextTick();
    EXPECT_EQ(ticks, 1);
}

TEST(ClockShutdown, DestroyingARunningClockEndsItsThreadWithoutRunningThePendingTick) {
    TestWaker waker;
    int ticks = 0;
    {
        // A local clock in a block of its own, so that its destructor runs before the count is
        // checked. The waker and the counter outlive it.
        TProcessingClock clock(waker, [&] { ++ticks; }, [] { return 1; });
        clock.startTimer();
        ASSERT_TRUE(waker.WaitForWakes(1));
    }
    EXPECT_EQ(ticks, 0);
}

// ---- Trace ----

class FakeCounter : public ClockSource {
public:
    // Counts per second: at 1000000, a reading of 1000 is 1 ms.
    int64_t frequency = 1000000;
    int64_t reading = 0;
    int64_t CounterFrequency() override { return frequency; }
    bool ReadCounter(int64_t& value) override {
        value = reading;
        return true;
    }
    uint32_t TickCount() override { return 0; }
};

struct ClockTrace : ::testing::Test {
    FakeCounter counter;
    TTrace trace{&counter};
    void SetUp() override {
        // Must come before the frequency query, which asks the installed source.
        SetClockSource(&counter);
        QueryClockFrequency();
    }
    // The source is global while the counter dies with the fixture, so it must not stay installed
    // for later tests.
    void TearDown() override { SetClockSource(nullptr); }
};

TEST_F(ClockTrace, LinesCarryTheReadingInMillisecondsPaddedWithZerosTo16Characters) {
    // 12345678 counts at 1000000 per second are 12345.678 ms, filled with zeros to 16 characters.
    // A whole number gets no decimal point, so 5000 ms also reads as a 5 followed by fifteen
    // zeros.
    struct Case { int64_t frequency; int64_t reading; const char* expected; };
    const Case cases[] = {
        {1000000, 12345678, "12345.6780000000 ms x\r\n"},
        {1000000, 5000000000, "5000000000000000 ms x\r\n"},  // whole numbers get padded too
        {3, 1, "333.333333333333 ms x\r\n"},                   // 15 significant digits
        {1000, 1234567890123456789, "1.23456789012346e+18 ms x\r\n"}, // longer: no padding
        {1000000, 0, "0000000000000000 ms x\r\n"},
    };
    trace.SetRun(true);
    for (const Case& c : cases) {
        counter.frequency = c.frequency;
        QueryClockFrequency();
        counter.reading = c.reading;
        // With Run ticked this empties the text, so each case sees its own line alone.
        trace.BeginTrace();
        trace.TraceLine("x");
        EXPECT_EQ(trace.Text(), c.expected) << c.frequency << " " << c.reading;
    }
}

TEST_F(ClockTrace, APassWithRunTickedReplacesTheTextAndReportsTheChange) {
    trace.SetRun(true);
    // A pass of 2.5 ms: whether its text differs from the memo's.
    auto tracePass = [&] {
        // Set back on every call, so that a second pass yields exactly the same text. From here to
        // 1002500 are 2500 counts, or 2.5 ms.
        counter.reading = 1000000;
        trace.BeginTrace();
        trace.TraceLine("moduleAction(start)");
        counter.reading = 1002500;
        trace.TraceLine("moduleAction(end)");
        return trace.EndTrace();
    };
    EXPECT_TRUE(tracePass());
    EXPECT_EQ(trace.Text(), "1000000000000000 ms moduleAction(start)\r\n"
                            "1002.50000000000 ms moduleAction(end)\r\n");
    EXPECT_EQ(trace.StatusText(), "processing time = 2.5 ms");
    EXPECT_EQ(trace.StartReading(), 1000000);
    EXPECT_EQ(trace.EndReading(), 1002500);

    // The same readings again give the same text: the memo needs no update.
    EXPECT_FALSE(tracePass());
}

TEST_F(ClockTrace, WithRunNotTickedTheTextStaysWhileTheStatusStillShowsEachPass) {
    trace.SetRun(true);
    trace.BeginTrace();
    trace.TraceLine("kept");
    EXPECT_TRUE(trace.EndTrace());
    const std::string kept = trace.Text();

    trace.SetRun(false);
    counter.reading = 10;
    trace.BeginTrace();
    trace.TraceLine("dropped");
    // From 10 to 20 are 10 counts of a microsecond, the 0.01 ms expected below. The readings are
    // taken even though the lines are dropped.
    counter.reading = 20;
    EXPECT_FALSE(trace.EndTrace());
    EXPECT_EQ(trace.Text(), kept);
    EXPECT_EQ(trace.StatusText(), "processing time = 0.01 ms");

    // Ticking Run again empties the text; staying ticked does not.
    trace.SetRun(true);
    EXPECT_EQ(trace.Text(), "");
    trace.TraceLine("a");
    trace.SetRun(true);
    EXPECT_NE(trace.Text(), "");
}

TEST_F(ClockTrace, WithoutACounterFrequencyTimesAreZero) {
    // A frequency of 0 cannot be divided by, so the 495 counts between the two readings must come
    // out as 0 ms.
    counter.frequency = 0;
    QueryClockFrequency();
    counter.reading = 5;
    trace.BeginTrace();
    counter.reading = 500;
    trace.EndTrace();
    EXPECT_EQ(trace.StatusText(), "processing time = 0 ms");
}

} // namespace
} // namespace fw
