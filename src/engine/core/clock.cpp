#include "engine/core/clock.h"

#include <chrono>
#include <cstdio>

#include "engine/core/errors.h"

namespace fw {

TTimerThread::TTimerThread(int32_t interval, std::function<void()> handOver,
                           std::function<void()> finished)
    : interval_(interval), handOver_(std::move(handOver)), finished_(std::move(finished)) {
    thread_ = std::thread([this] { Execute(); });
}

TTimerThread::~TTimerThread() {
    terminated_ = true;
    if (thread_.joinable()) thread_.join();
}

void TTimerThread::Execute() {
    while (!terminated_) {
        // Not interruptible on purpose: the next tick comes an interval after the last one ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(interval_ > 0 ? interval_ : 0));
        handOver_();
    }
    finished_();
}

TProcessingClock::TProcessingClock(IMainThreadWaker& waker, std::function<void()> tick,
                                   std::function<int()> interval)
    : waker_(waker), tick_(std::move(tick)), interval_(std::move(interval)) {}

TProcessingClock::~TProcessingClock() {
    if (!thread_) return;
    thread_->Terminate();
    {
        std::lock_guard lock(mutex_);
        shutdown_ = true;
        pending_ = false;
    }
    changed_.notify_all();
    thread_.reset();
}

void TProcessingClock::startTimer() {
    if (stopCount_ <= 0) return;
    const int32_t before = stopCount_--;
    if (before != 1 || thread_ || paused_) return;
    {
        std::lock_guard lock(mutex_);
        finished_ = false;
    }
    thread_ = std::make_unique<TTimerThread>(
        interval_(), [this] { HandOver(); }, [this] { ThreadFinished(); });
}

void TProcessingClock::stopTimer() {
    if (inTick_)
        throw Exception("The processing clock cannot be stopped from inside a processing tick");
    if (stopCount_ == 0 && thread_) {
        thread_->Terminate();
        // The thread may hand over one more tick before it ends: run it here, or it never ends.
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return pending_ || finished_; });
            if (!pending_) break;
            lock.unlock();
            RunPendingTick();
            lock.lock();
        }
        lock.unlock();
        thread_.reset();
    }
    ++stopCount_;
}

void TProcessingClock::RunPendingTick() {
    // A nested event loop inside the tick must not run the same tick again.
    if (inTick_) return;
    {
        std::lock_guard lock(mutex_);
        if (!pending_) return;
    }

    // Releases the clock thread however the tick ends.
    struct Release {
        TProcessingClock& clock;
        ~Release() {
            clock.inTick_ = false;
            {
                std::lock_guard lock(clock.mutex_);
                clock.pending_ = false;
            }
            clock.changed_.notify_all();
        }
    } release{*this};

    inTick_ = true;
    try {
        tick_();
    } catch (const std::exception& error) {
        // Still inside the tick: the reporter may not stop the clock either.
        Report(error);
    } catch (...) {
        Report(Exception("Unknown error in a processing tick"));
    }
}

void TProcessingClock::TogglePause() {
    if (!paused_) {
        stopTimer();
        paused_ = true;
    } else {
        paused_ = false;
        startTimer();
    }
}

bool TProcessingClock::TickPending() {
    std::lock_guard lock(mutex_);
    return pending_;
}

void TProcessingClock::HandOver() {
    {
        std::lock_guard lock(mutex_);
        if (shutdown_) return;
        pending_ = true;
    }
    changed_.notify_all();
    waker_.WakeMainThread();
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ || shutdown_; });
}

void TProcessingClock::ThreadFinished() {
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void TProcessingClock::Report(const std::exception& error) {
    try {
        if (reporter_) {
            reporter_(error);
            return;
        }
    } catch (...) {
        // A failing reporter must not stop the show either.
    }
    std::fprintf(stderr, "Processing tick failed: %s\n", error.what());
}

} // namespace fw
