#include "engine/core/values.h"

#include <cmath>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

namespace fw {
namespace {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FW_SUM_X86 1
bool DetectAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

// Set before main; anything that sums earlier takes the SSE2 path, which gives the same sums.
const bool hasAvx2 = DetectAvx2();

// pmaddwd adds neighbouring signed 16-bit lanes into 32 bits: flipping the top bit maps
// 0..65535 onto -32768..32767, and the 1024 x 32768 taken off comes back at the end.
// Four sums at once, so the adds do not wait for each other. Copying, each block is stored as
// it is summed, so the array is read once.
inline __m128i PairSums(__m128i block) {
    return _mm_madd_epi16(_mm_xor_si128(block, _mm_set1_epi16(static_cast<short>(0x8000))), _mm_set1_epi16(1));
}

inline uint32_t Total(__m128i s) {
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4e));
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0xb1));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(s)) + FW_VALUE_COUNT * 32768u;
}

__attribute__((target("avx2"))) inline __m256i PairSums(__m256i block) {
    return _mm256_madd_epi16(_mm256_xor_si256(block, _mm256_set1_epi16(static_cast<short>(0x8000))),
                             _mm256_set1_epi16(1));
}

// One body for both widths (a template cannot take the AVX2 target for one instantiation only):
// V the vector type, P and S the prefix and suffix of its intrinsics, leaving the sum of the four
// sums in `sum`.
#define FW_SUM_BLOCKS(V, P, S)                                                                      \
    V s0 = P##_setzero_##S(), s1 = s0, s2 = s0, s3 = s0;                                            \
    auto* p = reinterpret_cast<const V*>(from);                                                     \
    auto* q = reinterpret_cast<V*>(to);                                                             \
    for (int i = 0; i < FW_VALUE_COUNT / int(sizeof(V) / sizeof(FwValue)); i += 4) {                \
        V b0 = P##_loadu_##S(p + i), b1 = P##_loadu_##S(p + i + 1);                                 \
        V b2 = P##_loadu_##S(p + i + 2), b3 = P##_loadu_##S(p + i + 3);                             \
        if constexpr (Copy) {                                                                       \
            P##_storeu_##S(q + i, b0);                                                              \
            P##_storeu_##S(q + i + 1, b1);                                                          \
            P##_storeu_##S(q + i + 2, b2);                                                          \
            P##_storeu_##S(q + i + 3, b3);                                                          \
        }                                                                                           \
        s0 = P##_add_epi32(s0, PairSums(b0));                                                       \
        s1 = P##_add_epi32(s1, PairSums(b1));                                                       \
        s2 = P##_add_epi32(s2, PairSums(b2));                                                       \
        s3 = P##_add_epi32(s3, PairSums(b3));                                                       \
    }                                                                                               \
    V sum = P##_add_epi32(P##_add_epi32(s0, s1), P##_add_epi32(s2, s3))

template <bool Copy> uint32_t SumSse2(FwValue* to, const FwValue* from) {
    FW_SUM_BLOCKS(__m128i, _mm, si128);
    return Total(sum);
}

template <bool Copy> __attribute__((target("avx2"))) uint32_t SumAvx2(FwValue* to, const FwValue* from) {
    FW_SUM_BLOCKS(__m256i, _mm256, si256);
    return Total(_mm_add_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1)));
}
#undef FW_SUM_BLOCKS
#else
template <bool Copy> uint32_t SumPlain(FwValue* to, const FwValue* from) {
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) {
        if constexpr (Copy) to[i] = from[i];
        sum += from[i];
    }
    return sum;
}
#endif

template <bool Copy> uint32_t Sum(FwValue* to, const FwValue* from) {
#ifdef FW_SUM_X86
    return hasAvx2 ? SumAvx2<Copy>(to, from) : SumSse2<Copy>(to, from);
#else
    return SumPlain<Copy>(to, from);
#endif
}

} // namespace

std::vector<TValueKernels> AvailableValueKernels() {
#ifdef FW_SUM_X86
    std::vector<TValueKernels> kernels{{"SSE2", [](const FwValue* v) { return SumSse2<false>(nullptr, v); },
                                        SumSse2<true>}};
    if (hasAvx2)
        kernels.push_back({"AVX2", [](const FwValue* v) { return SumAvx2<false>(nullptr, v); }, SumAvx2<true>});
    return kernels;
#else
    return {{"plain", [](const FwValue* v) { return SumPlain<false>(nullptr, v); }, SumPlain<true>}};
#endif
}

uint32_t SumOf1024(const FwValue* values) { return Sum<false>(nullptr, values); }

uint32_t CopyAndSum1024(FwValue* to, const FwValue* from) { return Sum<true>(to, from); }

void FillValues(ValueArray& values, uint16_t value) { values.fill(value); }

int AverageValues(const ValueArray& values, int first, int last) {
    if (first == 1 && last == FW_VALUE_COUNT) return MeanOf1024(values.data());
    int64_t sum = 0;
    for (int i = first; i <= last; ++i) sum += values[static_cast<size_t>(i - 1)];
    return static_cast<int>(std::nearbyint(static_cast<double>(sum) / (last - first + 1)));
}

} // namespace fw
