/*
 * Takes both the counter and the tick count from steady_clock, which changes to the wall clock do
 * not move.
 */
#include "platform/clock.h"

#include <chrono>

namespace fw {
namespace {

class SteadyClock final : public ClockSource {
public:
    using Steady = std::chrono::steady_clock;
    // For a period of 1/1000000000 second this gives 1000000000 counts per second.
    int64_t CounterFrequency() override { return Steady::period::den / Steady::period::num; }
    bool ReadCounter(int64_t& value) override {
        value = Steady::now().time_since_epoch().count();
        return true;
    }
    uint32_t TickCount() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
        // The cast keeps the low 32 bits, so ticks return to 0 after about 49.7 days.
        return static_cast<uint32_t>(ms.count());
    }
};

} // namespace

ClockSource& SystemClock() {
    static SteadyClock clock;
    return clock;
}

} // namespace fw
