#pragma once
// A millisecond clock for tests: it moves only when the test moves it.

#include <cstdint>

#include "platform/clock.h"

namespace fwtest {

struct ManualClock final : fw::ClockSource {
    int64_t ms = 100000;
    int64_t CounterFrequency() override { return 1000; }
    bool ReadCounter(int64_t& value) override {
        value = ms;
        return true;
    }
    uint32_t TickCount() override { return static_cast<uint32_t>(ms); }
};

} // namespace fwtest
