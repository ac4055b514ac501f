#pragma once
// Value arrays, text splitting, bounded copies and the millisecond clock.

#include <array>
#include <charconv>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <flarewave/module.h>

namespace fw {

class ClockSource;

// The unit that travels over a link: 1024 levels from 0 to 5119.
using ValueArray = std::array<FwValue, FW_VALUE_COUNT>;

void FillValues(ValueArray& values, uint16_t value);

// Rounded mean of entries first..last, counted from 1 and inclusive; halves go to the even
// neighbour.
int AverageValues(const ValueArray& values, int first, int last);

// The sum of one whole array, with AVX2 where the processor has it.
uint32_t SumOf1024(const FwValue* values);
// Copies one whole array and returns its sum, reading it once.
uint32_t CopyAndSum1024(FwValue* to, const FwValue* from);

// The mean of one whole array from its sum, halves to the even neighbour, in integer arithmetic.
inline int MeanOfSum1024(uint32_t sum) {
    uint32_t mean = sum >> 10, rest = sum & 1023;
    return static_cast<int>(mean + (rest > 512 || (rest == 512 && (mean & 1))));
}
// AverageValues over one whole array (the processing pass shows it on pins).
inline int MeanOf1024(const FwValue* values) { return MeanOfSum1024(SumOf1024(values)); }

// Every implementation of the two the processor can run, so tests can hold each to the others.
struct TValueKernels {
    const char* Name;
    uint32_t (*Sum)(const FwValue* values);
    uint32_t (*CopyAndSum)(FwValue* to, const FwValue* from);
};
std::vector<TValueKernels> AvailableValueKernels();

// Splits text at the first separator: token gets what stands before it and text keeps what
// follows. Without a separator the token takes the whole text and the text becomes empty.
void NextToken(std::string& text, char separator, std::string& token);
std::string NextToken(std::string& text, char separator);

// Copies at most maxLength characters and a terminating zero; returns the characters copied.
int StrToBuffer(const std::string& source, char* buffer, int maxLength);

// "1" for true, "" for false.
std::string BoolToFlag(bool value);

// A number of the stored formats (desktop lines, XML, program files, ids): an optional sign,
// then decimal digits and nothing else, in the range of T. Blanks count as anything else:
// a reader that allows them trims first. Nothing when the text is no such number.
template <std::integral T> std::optional<T> ReadDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') { // from_chars takes "-" but not "+"
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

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
