// What every live module shares: the record, the settings fields bound to the module's values,
// and the millisecond clock the pass reads. Each module stays a library of its own; these
// helpers are compiled into each.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#if defined(_WIN32)
#include <windows.h>
#endif

#include "fw_plugin.h"
#include "fw_settings.h"

namespace live {

// The record with the default layout, with a settings button when the library has views.
inline void FillRecord(TModuleRecord& rec, void* panel, const char* name, int32_t inputs, const char* inputNames,
                       int32_t outputs, const char* outputNames, void* data) {
    fw_fill_record(&rec, panel, name, inputs, inputNames, outputs, outputNames, data, FW_VIEW_FLAG);
}

// Every sample at the level, kept within 0..FW_MAX_LEVEL.
inline void Fill(FwValue* values, long level) { fw_fill_values(values, fw_clamp_level(level)); }

// Whether pin n (from 1) is linked in an InputLinks / OutputLinks text: "1|" linked, "|" not.
inline bool PinLinked(const char* links, int n) {
    if (!links) return false;
    int pin = 1;
    for (const char* c = links; *c; ++c) {
        if (*c == '|') {
            if (++pin > n) return false;
        } else if (pin == n && *c == '1') {
            return true;
        }
    }
    return false;
}

// ---- settings

// One setting of the module, bound to its value, with what the view shows of it.
struct Field {
    FwSetting setting;
    const char* label = "";  // the view's caption
    int32_t* value = nullptr;
    const char* unit = "";   // the view's suffix, " ms"
    int32_t step = 1;        // the view's small step, in stored units
};

// Reads "key=value;..." into the fields. A field that is absent or unreadable gets its default
// when defaults is set and keeps its value otherwise; unknown keys are ignored.
template <size_t N> void ReadFields(Field (&fields)[N], const char* text, bool defaults) {
    const fwkit::Items items(text ? text : "");
    for (Field& f : fields) *f.value = items.Int(f.setting, defaults ? f.setting.fallback : *f.value);
}

template <size_t N> int32_t WriteFields(const Field (&fields)[N], char* buffer, int32_t size) {
    fwkit::Text text;
    for (const Field& f : fields) text.Add(f.setting, *f.value);
    return fwkit::CopyOut(text.str(), buffer, size);
}

// ---- time

// Milliseconds of a steady clock, read in action(). The coarse monotonic clock is served by the
// kernel from a page it shares with the process (no system call, no lock) at the resolution of
// the scheduler tick, a few milliseconds: finer than the pass. One clock per library; tests
// set it by hand through the seam below.
class Clock {
public:
    static Clock& Of();
    int64_t Now() const {
        if (manual_.load(std::memory_order_relaxed)) return now_.load(std::memory_order_relaxed);
#if defined(_WIN32)
        return static_cast<int64_t>(GetTickCount64());
#elif defined(CLOCK_MONOTONIC_COARSE)
        timespec t;
        clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
        return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
#else
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
#endif
    }
    // The test seam: from now on the time is what the test sets.
    void SetManual(int64_t ms) {
        now_.store(ms, std::memory_order_relaxed);
        manual_.store(true, std::memory_order_relaxed);
    }

private:
    std::atomic<bool> manual_{false};
    std::atomic<int64_t> now_{0};
};

// Constant-initialised: no guard to pass on the way to the time.
inline Clock libraryClock;
inline Clock& Clock::Of() { return libraryClock; }
inline int64_t Now() { return libraryClock.Now(); }

// Where a cycle stands that runs at a rate: rate / unit cycles a millisecond. Counted from an
// anchor in whole milliseconds, so it neither drifts nor misses the turn of a cycle; a new rate
// goes on from where the cycle stood.
class Cycle {
public:
    explicit Cycle(int64_t unit) : unit_(unit) {}
    // Moves on to now at the given rate.
    void Update(int64_t now, int64_t rate) {
        if (!started_ || now < anchor_) {
            started_ = true;
            Restart(now, rate);
        } else if (rate != rate_) {
            Measure(now);
            baseWhole_ = whole_;
            baseFraction_ = fraction_;
            anchor_ = now;
            rate_ = rate;
        }
        Measure(now);
    }
    // The cycle begins again at now.
    void Restart(int64_t now, int64_t rate) {
        started_ = true;
        anchor_ = now;
        rate_ = rate;
        baseWhole_ = 0;
        baseFraction_ = 0;
        whole_ = 0;
        fraction_ = 0;
    }
    int64_t Whole() const { return whole_; }     // cycles completed at the last update
    double Fraction() const { return fraction_; } // 0 <= fraction < 1

private:
    void Measure(int64_t now) {
        int64_t units = (now - anchor_) * rate_;
        whole_ = baseWhole_ + units / unit_;
        fraction_ = baseFraction_ + static_cast<double>(units % unit_) / static_cast<double>(unit_);
        if (fraction_ >= 1) {
            fraction_ -= 1;
            ++whole_;
        }
    }
    int64_t unit_;
    int64_t anchor_ = 0, rate_ = 0, baseWhole_ = 0, whole_ = 0;
    double baseFraction_ = 0, fraction_ = 0;
    bool started_ = false;
};

// A small random number generator for the pass (xorshift32).
inline uint32_t NextRandom(uint32_t& state) {
    if (state == 0) state = 2463534242u;
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

} // namespace live

// Every library exports this beside the module interface: tests set the library's time with it.
#define LIVE_CLOCK_SEAM \
    FW_EXPORT void FW_CALL fwlive_set_time(int64_t ms) { live::Clock::Of().SetManual(ms); }
