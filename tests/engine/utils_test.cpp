/*
 * Exercises the core helpers: averaging and summing value arrays, splitting and copying text,
 * parsing decimals, and the millisecond clock. Most tests walk a table of cases and name the
 * failing case in the message. The clock tests share one installed source with a cached frequency:
 * a test sets up a source, calls QueryClockFrequency to start using its counter, then reads
 * GetMilliseconds. Installing a source drops the cached frequency, so the order of those calls
 * matters, and the fixture takes its fake out again after each test.
 */
#include "engine/core/values.h"
#include "engine/core/text.h"
#include "engine/core/time.h"

#include <chrono>
#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace fw {
namespace {

// ---- Value arrays ----

TEST(ValueArrayTest, FillSetsEveryEntryAndAverageOfAUniformArrayIsThatValue) {
    ValueArray values;
    for (uint16_t level : {uint16_t{0}, uint16_t{1}, uint16_t{2560}, uint16_t{5119}}) {
        // No case expects 7, so an entry that FillValues skipped would still hold it and fail the
        // check.
        values.fill(7);
        FillValues(values, level);
        for (FwValue v : values) ASSERT_EQ(v, level);
        EXPECT_EQ(AverageValues(values, 1, FW_VALUE_COUNT), level);
    }
}

TEST(ValueArrayTest, AverageRoundsHalvesToTheEvenNeighbour) {
    // Every entry holds base, the first raised ones hold base + 1: mean = base + raised / 1024.
    struct Case { uint16_t base; int raised; int expected; };
    const Case cases[] = {
        {1, 512, 2}, // sum 1536: 1.5 goes to 2
        {2, 512, 2}, // sum 2560: 2.5 goes to 2
        {3, 512, 4}, // 3.5 goes to 4
        {0, 512, 0}, // 0.5 goes to 0
        {0, 1, 0},
        {0, 513, 1}, // just above a half
        {2, 511, 2}, // just below a half
        {2, 513, 3},
        {65534, 512, 65534}, // sums past 16 bits per lane
        {65534, 513, 65535},
        {40000, 512, 40000},
    };
    for (const Case& c : cases) {
        ValueArray values;
        FillValues(values, c.base);
        // With base 65534 the raised value is 65535, the largest 16-bit value, so a higher base
        // would wrap to 0 here. 512 raised entries then put the mean at exactly 65534.5, whose
        // even neighbour is 65534.
        for (int i = 0; i < c.raised; ++i) values[i] = c.base + 1;
        EXPECT_EQ(AverageValues(values, 1, 1024), c.expected)
            << "base " << c.base << " raised " << c.raised;
    }
}

TEST(ValueArrayTest, AverageCoversFirstToLastCountedFromOneInclusive) {
    ValueArray values;
    FillValues(values, 0);
    values[0] = 10;
    values[1] = 20;
    // Indexes 1022 and 1023 are positions 1023 and 1024 for AverageValues. The range 3 to 1022
    // therefore covers just the zeros between the two marked pairs.
    values[1022] = 40;
    values[1023] = 5119;
    struct Case { int first; int last; int expected; };
    const Case cases[] = {
        {1, 1, 10},       // first entry is index 1
        {2, 2, 20},
        {1, 2, 15},
        {1, 3, 10},       // 30 / 3
        {2, 1024, 5},     // (20 + 40 + 5119) / 1023 = 5.06
        {1023, 1024, 2580}, // (40 + 5119) / 2 = 2579.5, to even 2580
        {1024, 1024, 5119}, // last is inclusive
        {3, 1022, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AverageValues(values, c.first, c.last), c.expected)
            << "first " << c.first << " last " << c.last;
}

TEST(ValueArrayTest, EveryKernelSumsAndCopiesLikeThePlainLoop) {
    // The fixed seed gives the same entries on each run, so a failure can be repeated.
    std::mt19937 random(7);
    // The first array gives the largest sum, 65535 * 1024 = 67107840, which needs more than 16
    // bits but fits the 32-bit total. The second alternates full and zero entries, so lanes that
    // are dropped or counted twice change the sum.
    std::vector<std::vector<FwValue>> arrays(3, std::vector<FwValue>(FW_VALUE_COUNT, 65535));
    for (size_t i = 0; i < FW_VALUE_COUNT; ++i) {
        arrays[1][i] = static_cast<FwValue>(i % 2 ? 0 : 65535);
        arrays[2][i] = static_cast<FwValue>(random());
    }
    std::vector<TValueKernels> kernels = AvailableValueKernels();
    ASSERT_FALSE(kernels.empty());
    for (const TValueKernels& kernel : kernels) {
        SCOPED_TRACE(kernel.Name);
        for (const auto& values : arrays) {
            uint32_t sum = 0;
            for (FwValue v : values) sum += v;
            // Off any alignment on both sides: the pool's arrays are aligned, a caller's need not be.
            std::vector<FwValue> from(FW_VALUE_COUNT + 1), to(FW_VALUE_COUNT + 2, 1);
            // The data starts at element 1 in both vectors. The spare entries of 1 at either end
            // of the target are marks that a copy reaching too far would overwrite.
            std::copy(values.begin(), values.end(), from.begin() + 1);
            EXPECT_EQ(kernel.Sum(from.data() + 1), sum);
            EXPECT_EQ(kernel.CopyAndSum(to.data() + 1, from.data() + 1), sum);
            EXPECT_TRUE(std::equal(values.begin(), values.end(), to.begin() + 1));
            EXPECT_EQ(to.front(), 1); // nothing written outside the array
            EXPECT_EQ(to.back(), 1);
        }
    }
    EXPECT_EQ(SumOf1024(arrays[2].data()), kernels.back().Sum(arrays[2].data())); // the best one serves
}

// ---- NextToken ----

TEST(NextTokenTest, SplitsAtTheFirstSeparatorOnly) {
    struct Case { const char* text; char sep; const char* token; const char* rest; };
    const Case cases[] = {
        {"a|b|c", '|', "a", "b|c"},
        {"abc", '|', "abc", ""},
        {"|x", '|', "", "x"},
        {"x|", '|', "x", ""},
        {"", '|', "", ""},
        {"||", '|', "", "|"},
        {"12,34|5", ',', "12", "34|5"},
        {"12,34|5", '|', "12,34", "5"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The old content must be replaced even when the token is empty, as for "|x"; otherwise
        // "stale" would remain.
        std::string token = "stale";
        NextToken(text, c.sep, token);
        EXPECT_EQ(token, c.token) << "text \"" << c.text << "\"";
        EXPECT_EQ(text, c.rest) << "text \"" << c.text << "\"";

        // The overload that returns the token must cut the text in the same way as the one that
        // fills a parameter.
        std::string text2 = c.text;
        EXPECT_EQ(NextToken(text2, c.sep), c.token) << "text \"" << c.text << "\"";
        EXPECT_EQ(text2, c.rest) << "text \"" << c.text << "\"";
    }
}

TEST(NextTokenTest, RepeatedCallsWalkAListUntilTheTextIsEmpty) {
    // The text shrinks from "1|two||4|" to "two||4|", "|4|", "4|" and then "". The loop ends
    // because a call also consumes the separator, or the whole text where there is none.
    std::string text = "1|two||4|";
    std::vector<std::string> tokens;
    while (!text.empty()) tokens.push_back(NextToken(text, '|'));
    // The trailing separator leaves an empty text, so no empty last token is produced.
    EXPECT_EQ(tokens, (std::vector<std::string>{"1", "two", "", "4"}));
}

// ---- StrToBuffer ----

TEST(StrToBufferTest, CopiesAtMostMaxLengthAndTerminates) {
    // maxLength leaves out the terminator, so the target needs maxLength + 1 bytes: "0123456789"
    // with 4 writes five bytes and returns 4. A limit of 0 still writes the terminator.
    struct Case { const char* source; int maxLength; const char* written; int returned; };
    const Case cases[] = {
        {"0123456789", 4, "0123", 4},
        {"ab", 4, "ab", 2},
        {"abcd", 4, "abcd", 4},
        {"abc", 0, "", 0},
        {"", 8, "", 0},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        int n = StrToBuffer(c.source, buffer, c.maxLength);
        EXPECT_EQ(n, c.returned) << c.source << " / " << c.maxLength;
        EXPECT_STREQ(buffer, c.written) << c.source << " / " << c.maxLength;
        // Nothing past the terminator is touched.
        size_t end = std::strlen(c.written) + 1;
        for (size_t i = end; i < sizeof buffer; ++i)
            ASSERT_EQ(buffer[i], '#') << c.source << " / " << c.maxLength << " at " << i;
    }
}

// False gives an empty string rather than "0", so a reader of the flag must not expect a digit.
TEST(BoolToFlagTest, TrueIsOneFalseIsEmpty) {
    EXPECT_EQ(BoolToFlag(true), "1");
    EXPECT_EQ(BoolToFlag(false), "");
}

TEST(ReadDecimalTest, ReadsASignAndDigitsAndNothingElseInTheRangeOfTheType) {
    struct Case {
        const char* text;
        // An empty optional means the text was refused, which keeps a failure apart from a valid
        // 0.
        std::optional<int> value;
    } cases[] = {
        {"0", 0}, {"-12", -12}, {"+7", 7}, {"007", 7}, {"-0", 0}, {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1}, {"2147483648", {}}, {"99999999999999999999", {}},
        {"", {}}, {"-", {}}, {"+", {}}, {"+-5", {}}, {"-+5", {}}, {"--5", {}}, {" 1", {}}, {"1 ", {}},
        {"0x10", {}}, {"1.5", {}}, {"1e3", {}}, {"12abc", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDecimal<int>(c.text), c.value) << c.text;
    // Ids are read as 64-bit numbers; the int16 case shows the range follows the type.
    EXPECT_EQ(ReadDecimal<long long>("99999999999"), 99999999999LL);
    // 32768 is one above the largest int16_t value; it is refused, not wrapped to -32768.
    EXPECT_EQ(ReadDecimal<int16_t>("32768"), std::nullopt);
    // A negative number for an unsigned type is refused too, instead of becoming 4294967295.
    EXPECT_EQ(ReadDecimal<uint32_t>("-1"), std::nullopt);
}

// ---- Millisecond clock ----

class FakeClock final : public ClockSource {
public:
    // Counts per second; 0 stands for a machine without a counter.
    int64_t frequency = 0;
    int64_t counter = 0;
    bool counterWorks = true;
    uint32_t ticks = 0;
    int counterReads = 0;

    // What the clock reads from now on.
    void Reads(int64_t countsPerSecond, int64_t count, uint32_t tickCount) {
        frequency = countsPerSecond;
        counter = count;
        ticks = tickCount;
    }

    int64_t CounterFrequency() override { return frequency; }
    bool ReadCounter(int64_t& value) override {
        // Failed attempts count as well, so the tests can prove that the counter was not even
        // tried.
        ++counterReads;
        if (!counterWorks) return false;
        value = counter;
        return true;
    }
    uint32_t TickCount() override { return ticks; }
};

// Installs the fake before each test and removes it afterwards, while the member still exists.
// Installing it also clears the frequency left by an earlier test, so each test begins on the tick
// count.
class ClockTest : public ::testing::Test {
protected:
    void SetUp() override { SetClockSource(&clock); }
    void TearDown() override { SetClockSource(nullptr); }
    FakeClock clock;
};

TEST_F(ClockTest, UsesTheTickCountUntilTheFrequencyIsQueried) {
    // The counter would give 999999, so an answer of 4321 can only come from the tick count.
    clock.Reads(1000, 999999, 4321);
    EXPECT_EQ(ClockFrequency(), 0);
    EXPECT_EQ(GetMilliseconds(), 4321);
    EXPECT_EQ(clock.counterReads, 0);
}

TEST_F(ClockTest, CounterIsScaledToMillisecondsAndRoundedHalfToEven) {
    struct Case { int64_t frequency; int64_t counter; int64_t expected; };
    // The expected value is counter * 1000 / frequency. 5 counts at 2000 per second are 2.5 ms and
    // give 2, while 7 counts are 3.5 ms and give 4.
    const Case cases[] = {
        {1000, 12345, 12345},
        {1000000, 2500000, 2500},
        {10000000, 123456789012, 12345679}, // 12345678.9012
        {2000, 1, 0},                       // 0.5
        {2000, 3, 2},                       // 1.5
        {2000, 5, 2},                       // 2.5
        {2000, 7, 4},                       // 3.5
        {3000, 4, 1},                       // 1.33
        {3000, 5, 2},                       // 1.67
        {3579545, 3579545LL * 3600, 3600000}, // one hour on a typical counter
    };
    for (const Case& c : cases) {
        clock.Reads(c.frequency, c.counter, 77);
        // The frequency is cached, so it must be queried again for each case. No case expects the
        // tick count of 77, which would give away a wrong fallback.
        QueryClockFrequency();
        EXPECT_EQ(ClockFrequency(), c.frequency);
        EXPECT_EQ(GetMilliseconds(), c.expected)
            << "frequency " << c.frequency << " counter " << c.counter;
    }
}

TEST_F(ClockTest, WithoutACounterFallsBackToTheTickCount) {
    clock.Reads(0, 5000, 1234);
    QueryClockFrequency();
    EXPECT_EQ(ClockFrequency(), 0);
    EXPECT_EQ(GetMilliseconds(), 1234);
    clock.ticks = 1250;
    EXPECT_EQ(GetMilliseconds(), 1250);
    EXPECT_EQ(clock.counterReads, 0);
}

TEST_F(ClockTest, TickCountIsWidenedWithoutSign) {
    // Read as a signed 32-bit number this would be -16; the expected result is 4294967280.
    clock.ticks = 0xFFFFFFF0u;
    EXPECT_EQ(GetMilliseconds(), int64_t{0xFFFFFFF0});
    clock.ticks = 0x80000000u;
    EXPECT_EQ(GetMilliseconds(), int64_t{0x80000000});
}

TEST_F(ClockTest, AFailedCounterReadSwitchesToTheTickCountForGood) {
    clock.Reads(1000, 50000, 700);
    QueryClockFrequency();
    EXPECT_EQ(GetMilliseconds(), 50000);

    clock.counterWorks = false;
    EXPECT_EQ(GetMilliseconds(), 700); // the failing call already answers from the tick count
    EXPECT_EQ(ClockFrequency(), 0);
    // This count includes the failed read. It must stay the same from here on, although the
    // counter works again.
    int readsAfterFailure = clock.counterReads;

    // The counter recovers, but the clock does not go back to it.
    clock.counterWorks = true;
    clock.ticks = 710;
    EXPECT_EQ(GetMilliseconds(), 710);
    EXPECT_EQ(GetMilliseconds(), 710);
    EXPECT_EQ(clock.counterReads, readsAfterFailure);
}

TEST_F(ClockTest, ChangingTheSourceForgetsTheFrequency) {
    clock.Reads(1000, 9000, 0);
    QueryClockFrequency();
    ASSERT_EQ(ClockFrequency(), 1000);

    FakeClock other;
    other.Reads(1000, 1, 42);
    SetClockSource(&other);
    EXPECT_EQ(ClockFrequency(), 0);
    EXPECT_EQ(GetMilliseconds(), 42);
    EXPECT_EQ(clock.counterReads, 0);
    EXPECT_EQ(other.counterReads, 0);
}

TEST(SystemClockTest, CountsRealMilliseconds) {
    // A null source selects the system's own clock and forgets any earlier frequency, so the query
    // that follows is needed to use its counter.
    SetClockSource(nullptr);
    QueryClockFrequency();
    EXPECT_GT(ClockFrequency(), 0);
    int64_t before = GetMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    int64_t elapsed = GetMilliseconds() - before;
    // Each reading is rounded, so the difference may lose up to one millisecond.
    EXPECT_GE(elapsed, 29);
    // The wide upper limit leaves room for a busy machine that wakes the thread late.
    EXPECT_LT(elapsed, 5000);
    SetClockSource(nullptr);
}

} // namespace
} // namespace fw
