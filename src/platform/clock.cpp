/*
 * Supplies the ClockSource that reads real time, from the performance counter and GetTickCount on
 * Windows and from steady_clock elsewhere. A difference of two counter readings divided by the
 * frequency gives seconds, so both must come from the same source.
 */
#include "platform/clock.h"

#include <chrono>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fw {
namespace {

class PlatformClock final : public ClockSource {
public:
#ifdef _WIN32
    int64_t CounterFrequency() override {
        LARGE_INTEGER f;
        return QueryPerformanceFrequency(&f) ? f.QuadPart : 0;
    }
    bool ReadCounter(int64_t& value) override {
        LARGE_INTEGER c;
        if (!QueryPerformanceCounter(&c)) return false;
        value = c.QuadPart;
        return true;
    }
    uint32_t TickCount() override { return GetTickCount(); }
#else
    using Steady = std::chrono::steady_clock;
    // Inverts the tick length: a period of 1/1000000000 second gives 1000000000 counts per second.
    int64_t CounterFrequency() override { return Steady::period::den / Steady::period::num; }
    bool ReadCounter(int64_t& value) override {
        value = Steady::now().time_since_epoch().count();
        return true;
    }
    uint32_t TickCount() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
        // The cast keeps the low 32 bits, so the count returns to 0 after about 49.7 days.
        return static_cast<uint32_t>(ms.count());
    }
#endif
};

} // namespace

ClockSource& SystemClock() {
    static PlatformClock clock;
    return clock;
}

} // namespace fw
