/*
 * Sums and averages value arrays, splits and copies text, and reads a millisecond clock. The
 * whole-array sum goes through a function pointer chosen once from what the processor supports,
 * and the average uses it when asked for the full range. The clock functions share one state, a
 * source and its counter frequency, where frequency 0 means the tick count is used.
 * QueryClockFrequency must therefore run before the high-resolution counter takes part.
 */
#include "engine/app/utils.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

#include "platform/clock.h"

namespace fw {
namespace {

// The one clock state of the program: read on the main thread only.
struct ClockState {
    ClockSource* source = nullptr;
    int64_t frequency = 0;
    // A null source stands for the system clock.
    ClockSource& Source() { return source ? *source : SystemClock(); }
};

ClockState& Clock() {
    static ClockState state;
    return state;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FW_SUM_X86 1
// pmaddwd adds neighbouring signed 16-bit lanes into 32 bits: flipping the top bit maps
// 0..65535 onto -32768..32767, and the 1024 x 32768 taken off comes back at the end.
// Four (SSE2) or two (AVX2) sums at once, so the adds do not wait for each other.
uint32_t SumSse2(const FwValue* values) {
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000)), ones = _mm_set1_epi16(1);
    __m128i s0 = _mm_setzero_si128(), s1 = s0, s2 = s0, s3 = s0;
    auto* p = reinterpret_cast<const __m128i*>(values);
    // Each register holds 8 values, so 1024 values take 128 loads, four a step. The loads are
    // unaligned, so the array needs no special alignment.
    for (int i = 0; i < FW_VALUE_COUNT / 8; i += 4) {
        s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_xor_si128(_mm_loadu_si128(p + i), flip), ones));
        s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_xor_si128(_mm_loadu_si128(p + i + 1), flip), ones));
        s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_xor_si128(_mm_loadu_si128(p + i + 2), flip), ones));
        s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_xor_si128(_mm_loadu_si128(p + i + 3), flip), ones));
    }
    __m128i s = _mm_add_epi32(_mm_add_epi32(s0, s1), _mm_add_epi32(s2, s3));
    // Folds four lanes into one: the first shuffle swaps the halves, the second swaps neighbours,
    // and lane 0 then holds the total.
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    // The lane total is negative for small levels, and unsigned wraparound makes the addition come
    // out right. With every value 5119 it is 1024 x -27649 = -28312576, and adding 33554432 gives
    // 5241856, which is 1024 x 5119.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s)) + FW_VALUE_COUNT * 32768u;
}

// The attribute allows AVX2 instructions in this function alone, so it may be called only after
// the processor check in PickSum.
__attribute__((target("avx2"))) uint32_t SumAvx2(const FwValue* values) {
    const __m256i flip = _mm256_set1_epi16(static_cast<short>(0x8000)), ones = _mm256_set1_epi16(1);
    __m256i s0 = _mm256_setzero_si256(), s1 = s0;
    auto* p = reinterpret_cast<const __m256i*>(values);
    for (int i = 0; i < FW_VALUE_COUNT / 16; i += 2) {
        s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_xor_si256(_mm256_loadu_si256(p + i), flip), ones));
        s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_xor_si256(_mm256_loadu_si256(p + i + 1), flip), ones));
    }
    __m256i s8 = _mm256_add_epi32(s0, s1);
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(s8), _mm256_extracti128_si256(s8, 1));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s)) + FW_VALUE_COUNT * 32768u;
}
#else
uint32_t SumPlain(const FwValue* values) {
    uint32_t sum = 0;
    // Can't overflow: 1024 x 65535 is 67107840.
    for (int i = 0; i < FW_VALUE_COUNT; ++i) sum += values[i];
    return sum;
}
#endif

using SumFn = uint32_t (*)(const FwValue*);

SumFn PickSum() {
#ifdef FW_SUM_X86
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? SumAvx2 : SumSse2;
#else
    return SumPlain;
#endif
}

} // namespace

uint32_t SumOf1024(const FwValue* values) {
    // Picked on the first call and kept, so later calls skip the processor check.
    static const SumFn sum = PickSum();
    return sum(values);
}

void FillValues(ValueArray& values, uint16_t value) { values.fill(value); }

int AverageValues(const ValueArray& values, int first, int last) {
    if (first == 1 && last == FW_VALUE_COUNT) return MeanOf1024(values.data());
    int64_t sum = 0;
    for (int i = first; i <= last; ++i) sum += values[static_cast<size_t>(i - 1)];
    // In the default rounding mode halves go to the even neighbour, as in MeanOf1024: values 2 and
    // 3 average 2.5 and give 2, while 3 and 4 give 4.
    return static_cast<int>(std::nearbyint(static_cast<double>(sum) / (last - first + 1)));
}

void NextToken(std::string& text, char separator, std::string& token) {
    size_t p = text.find(separator);
    if (p == std::string::npos) {
        token = std::move(text);
        // A moved-from string has unspecified content, so it is emptied explicitly.
        text.clear();
    } else {
        token = text.substr(0, p);
        // The separator goes too: "a;b;c" leaves "b;c". After "a;" the text is empty, just as
        // after "a".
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
    // The zero comes on top of maxLength, so the buffer needs maxLength + 1 bytes. A negative
    // maxLength counts as 0 and still writes the zero.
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
        // Divides by the counts per millisecond: at a frequency of 10000000, a counter of 25000000
        // gives 2500.
        if (clock.Source().ReadCounter(counter))
            return static_cast<int64_t>(std::nearbyint(counter / (clock.frequency / 1000.0)));
        // One failed read switches to the tick count until QueryClockFrequency runs again, so the
        // results don't alternate between two time bases.
        clock.frequency = 0;
    }
    return static_cast<int64_t>(clock.Source().TickCount());
}

void SetClockSource(ClockSource* source) {
    Clock().source = source;
    // The old frequency would scale the new source's counter wrongly.
    Clock().frequency = 0;
}

} // namespace fw
