/*
 * Answers the clock interface from the Windows performance counter and GetTickCount.
 */
#include "platform/clock.h"

#include <windows.h>

namespace fw {
namespace {

class PerformanceCounterClock final : public ClockSource {
public:
    int64_t CounterFrequency() override {
        LARGE_INTEGER f;
        return QueryPerformanceFrequency(&f) ? f.QuadPart : 0;
    }
    bool ReadCounter(int64_t& value) override {
        LARGE_INTEGER c;
        // On failure value is left untouched, so it may be used only after true.
        if (!QueryPerformanceCounter(&c)) return false;
        value = c.QuadPart;
        return true;
    }
    uint32_t TickCount() override { return GetTickCount(); }
};

} // namespace

// The clock is made on the first call, and all callers share it.
ClockSource& SystemClock() {
    static PerformanceCounterClock clock;
    return clock;
}

} // namespace fw
