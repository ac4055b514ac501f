#pragma once
// The high-resolution counter and the system tick count.

#include <cstdint>

namespace fw {

// Where the millisecond clock reads its time; tests swap in their own.
class ClockSource {
public:
    virtual ~ClockSource() = default;
    // Counts per second; 0 when there is no high-resolution counter.
    virtual int64_t CounterFrequency() = 0;
    // False when the counter cannot be read.
    virtual bool ReadCounter(int64_t& value) = 0;
    // Milliseconds since the system started, wrapping at 32 bits.
    virtual uint32_t TickCount() = 0;
};

// The platform's clock (steady_clock here, QueryPerformanceCounter on Windows).
ClockSource& SystemClock();

} // namespace fw
