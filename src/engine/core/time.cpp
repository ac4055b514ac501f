#include "engine/core/time.h"

#include <cmath>

#include "platform/clock.h"

namespace fw {
namespace {

// The one clock state of the program: read on the main thread only.
struct ClockState {
    ClockSource* source = nullptr;
    int64_t frequency = 0;
    ClockSource& Source() { return source ? *source : SystemClock(); }
};

ClockState& Clock() {
    static ClockState state;
    return state;
}

// The clock of the running processing pass: read once, at the first pin that asks.
struct PassClockState {
    int depth = 0;
    bool read = false;
    int64_t ms = 0;
};

PassClockState& PassClock() {
    static PassClockState state;
    return state;
}

} // namespace

void QueryClockFrequency() { Clock().frequency = Clock().Source().CounterFrequency(); }

int64_t ClockFrequency() { return Clock().frequency; }

int64_t GetMilliseconds() {
    ClockState& clock = Clock();
    if (clock.frequency > 0) {
        int64_t counter = 0;
        if (clock.Source().ReadCounter(counter))
            return static_cast<int64_t>(std::nearbyint(counter / (clock.frequency / 1000.0)));
        clock.frequency = 0;
    }
    return static_cast<int64_t>(clock.Source().TickCount());
}

TPassClock::TPassClock() {
    PassClockState& pass = PassClock();
    if (pass.depth++ == 0) pass.read = false;
}

TPassClock::~TPassClock() { --PassClock().depth; }

int64_t PassMilliseconds() {
    PassClockState& pass = PassClock();
    if (pass.depth == 0) return GetMilliseconds();
    if (!pass.read) {
        pass.ms = GetMilliseconds();
        pass.read = true;
    }
    return pass.ms;
}

void SetClockSource(ClockSource* source) {
    Clock().source = source;
    Clock().frequency = 0;
}

} // namespace fw
