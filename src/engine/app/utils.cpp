#include "engine/app/utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

} // namespace

void FillValues(ValueArray& values, uint16_t value) { values.fill(value); }

int AverageValues(const ValueArray& values, int first, int last) {
    if (first == 1 && last == FW_VALUE_COUNT) return MeanOf1024(values.data());
    int64_t sum = 0;
    for (int i = first; i <= last; ++i) sum += values[static_cast<size_t>(i - 1)];
    return static_cast<int>(std::nearbyint(static_cast<double>(sum) / (last - first + 1)));
}

void NextToken(std::string& text, char separator, std::string& token) {
    size_t p = text.find(separator);
    if (p == std::string::npos) {
        token = std::move(text);
        text.clear();
    } else {
        token = text.substr(0, p);
        text.erase(0, p + 1);
    }
}

std::string NextToken(std::string& text, char separator) {
    std::string token;
    NextToken(text, separator, token);
    return token;
}

int StrToBuffer(const std::string& source, char* buffer, int maxLength) {
    size_t count = std::min(source.size(), static_cast<size_t>(std::max(maxLength, 0)));
    std::memcpy(buffer, source.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

std::string BoolToFlag(bool value) { return value ? "1" : ""; }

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

void SetClockSource(ClockSource* source) {
    Clock().source = source;
    Clock().frequency = 0;
}

} // namespace fw
