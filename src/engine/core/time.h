#pragma once
// The millisecond clock, and the one reading of it that the pins of a processing pass share.

#include <cstdint>

namespace fw {

class ClockSource;

// Reads the counter frequency that GetMilliseconds and the trace use.
void QueryClockFrequency();
// The frequency last read (0 until QueryClockFrequency, or after the counter failed).
int64_t ClockFrequency();
// The millisecond clock: the high-resolution counter while it works, else the tick count.
int64_t GetMilliseconds();

// While one lives, PassMilliseconds gives one reading of the clock, taken when first asked for:
// the pins of one processing pass share it instead of each reading the clock. Nests.
class TPassClock {
public:
    TPassClock();
    ~TPassClock();
    TPassClock(const TPassClock&) = delete;
    TPassClock& operator=(const TPassClock&) = delete;
};
// The pass's reading inside a pass, GetMilliseconds outside one.
int64_t PassMilliseconds();

// Points the clock at another source (tests); null restores the system clock. Resets the
// stored frequency, so QueryClockFrequency must run again.
void SetClockSource(ClockSource* source);

} // namespace fw
