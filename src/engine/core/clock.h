#pragma once
// The processing clock: a thread that sleeps for the processing interval and then hands one tick
// synchronously to the main thread, with a nestable stop/start pair around every operation that
// changes the desktop.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace fw {

// The processing clock as the desktop uses it: every change of the graph holds it stopped.
class IClockControl {
public:
    virtual ~IClockControl() = default;
    virtual void stopTimer() = 0;
    virtual void startTimer() = 0;
};

// Keeps the clock stopped for a scope, also when the scope ends by an exception.
class TStoppedClock {
public:
    explicit TStoppedClock(IClockControl* clock) : clock_(clock) {
        if (clock_) clock_->stopTimer();
    }
    ~TStoppedClock() {
        if (clock_) clock_->startTimer();
    }
    TStoppedClock(const TStoppedClock&) = delete;
    TStoppedClock& operator=(const TStoppedClock&) = delete;

private:
    IClockControl* clock_;
};

// Wakes the main thread so that it calls TProcessingClock::RunPendingTick. Called on the clock
// thread; the GUI posts a queued call, the command-line tool wakes its own loop.
class IMainThreadWaker {
public:
    virtual ~IMainThreadWaker() = default;
    virtual void WakeMainThread() = 0;
};

// The clock thread. It checks for termination only before each sleep, so a thread told to stop
// during its sleep still hands over one last tick. Joined, never detached, when destroyed.
class TTimerThread {
public:
    // Starts at once. handOver runs on the clock thread after every sleep and returns once the
    // main thread has run the tick; finished runs on the clock thread as its last act.
    TTimerThread(int32_t interval, std::function<void()> handOver, std::function<void()> finished);
    ~TTimerThread();
    TTimerThread(const TTimerThread&) = delete;
    TTimerThread& operator=(const TTimerThread&) = delete;

    int32_t Interval() const { return interval_; }
    void Terminate() { terminated_ = true; }
    bool Terminated() const { return terminated_; }

private:
    void Execute();

    const int32_t interval_;
    std::atomic<bool> terminated_{false};
    std::function<void()> handOver_;
    std::function<void()> finished_;
    std::thread thread_;
};

class TProcessingClock final : public IClockControl {
public:
    using ErrorReporter = std::function<void(const std::exception&)>;

    // tick runs on the main thread for every hand-over; interval is read each time a thread is
    // created. The waker must outlive the clock.
    TProcessingClock(IMainThreadWaker& waker, std::function<void()> tick,
                     std::function<int()> interval);
    // Ends a running thread without running the tick it may still hand over.
    ~TProcessingClock();
    TProcessingClock(const TProcessingClock&) = delete;
    TProcessingClock& operator=(const TProcessingClock&) = delete;

    // Nestable; pair them, stopTimer first. Only the start that brings the stop count from 1 to 0
    // while not paused creates a thread; only the stop at count 0 ends it.
    void startTimer() override;
    // Throws fw::Exception when called from inside a tick: it would wait for itself.
    void stopTimer() override;

    // Main thread: runs the handed-over tick if one is pending and releases the clock thread.
    // An exception from the tick goes to the error reporter; the clock keeps running.
    void RunPendingTick();

    // The pause command: pausing stops the clock, unpausing starts it again.
    void TogglePause();
    bool Paused() const { return paused_; }

    bool Running() const { return thread_ != nullptr; }
    int32_t StopCount() const { return stopCount_; }
    bool InTick() const { return inTick_; }
    bool TickPending();
    // The current thread, or null.
    const TTimerThread* Thread() const { return thread_.get(); }

    // Without a reporter a tick's exception is written to stderr.
    void SetErrorReporter(ErrorReporter reporter) { reporter_ = std::move(reporter); }

private:
    void HandOver();
    void ThreadFinished();
    void Report(const std::exception& error);

    IMainThreadWaker& waker_;
    std::function<void()> tick_;
    std::function<int()> interval_;
    ErrorReporter reporter_;

    // Main thread only.
    int32_t stopCount_ = 1;
    bool paused_ = false;
    bool inTick_ = false;

    // Shared with the clock thread, under mutex_.
    std::mutex mutex_;
    std::condition_variable changed_;
    bool pending_ = false;
    bool finished_ = false;
    bool shutdown_ = false;

    std::unique_ptr<TTimerThread> thread_;
};


} // namespace fw
