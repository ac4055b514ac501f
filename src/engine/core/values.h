#pragma once
// Value arrays, the unit a link carries, and the kernels that sum and copy them.

#include <array>
#include <cstdint>
#include <vector>

#include <flarewave/module.h>

namespace fw {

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

} // namespace fw
