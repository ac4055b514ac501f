// The processors: scale and offset, merge, delay, smoothing, threshold and gate, as the pass
// drives them, arrival by arrival.

#include <string>
#include <vector>

#include "live_fixture.h"

namespace livetest {
namespace {

using ProcessorTest = LiveTest;

TEST_F(ProcessorTest, ScaleAndOffsetWorksOnEverySampleWithinTheRange) {
    struct Case {
        const char* settings;
        int in, out;
    };
    const Case cases[] = {
        {"", 1000, 1000},
        {"gain=50", 1001, 501},
        {"gain=200", 3000, 5119},
        {"offset=-500", 300, 0},
        {"offset=500", 4900, 5119},
        {"gain=0;offset=2000", 4000, 2000},
        {"gain=400;offset=-5119", 2000, 2881},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        fw::TModule& m = Add("p_scaleoffset.dll", c.settings);
        EXPECT_EQ(Act(m, 1, 1, c.in), c.out);
    }
    fw::TModule& m = Add("p_scaleoffset.dll", "gain=50;offset=10");
    std::vector<FwValue> values(FW_VALUE_COUNT, 0);
    values[1] = 5119;
    values[2] = 100;
    Act(m, 1, 1, values.data());
    EXPECT_EQ(values[0], 10);
    EXPECT_EQ(values[1], 2570);
    EXPECT_EQ(values[2], 60);
}

TEST_F(ProcessorTest, MergeCombinesTheLatestValuesOfTheLinkedInputs) {
    struct Case {
        const char* mode;
        int afterFirst, afterSecond, afterThird;
    };
    // Input 1 gets 1000, input 3 gets 3000, then input 1 gets 2500.
    const Case cases[] = {{"max", 1000, 3000, 3000}, {"min", 1000, 1000, 2500}, {"sum", 1000, 4000, 5119}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        fw::TModule& m = Add("p_merge.dll", (std::string("mode=") + c.mode).c_str());
        EXPECT_EQ(Act(m, 1, 1, 1000, "1||1||"), c.afterFirst);
        EXPECT_EQ(Act(m, 3, 1, 3000, "1||1||"), c.afterSecond);
        EXPECT_EQ(Act(m, 1, 1, 2500, "1||1||"), c.afterThird);
        // Once input 3 is unlinked its last values no longer count.
        EXPECT_EQ(Act(m, 1, 1, 2500, "1||||"), 2500);
    }
    // Sample by sample, not level by level.
    fw::TModule& m = Add("p_merge.dll", "mode=max");
    std::vector<FwValue> a(FW_VALUE_COUNT, 100), b(FW_VALUE_COUNT, 200);
    a[0] = 4000;
    Act(m, 2, 1, a.data(), "|1|1|");
    Act(m, 3, 1, b.data(), "|1|1|");
    EXPECT_EQ(b[0], 4000);
    EXPECT_EQ(b[1], 200);
}

TEST_F(ProcessorTest, DelayGivesTheLevelThatArrivedTheDelayAgo) {
    fw::TModule& m = Add("p_delay.dll", "delay=500");
    struct Arrival {
        int64_t ms;
        int level, out; // out -1: nothing sent yet
    };
    const Arrival arrivals[] = {{0, 100, -1}, {100, 200, -1}, {499, 300, -1}, {500, 400, 100},
                                {550, 500, 100}, {600, 600, 200}, {1100, 700, 600}, {5000, 0, 700}, {5000, 1, 700}};
    for (const Arrival& a : arrivals) {
        SCOPED_TRACE(a.ms);
        SetTime("p_delay.dll", a.ms);
        EXPECT_EQ(Act(m, 1, 1, a.level), a.out);
    }
    // Without a delay the level goes straight through.
    fw::TModule& none = Add("p_delay.dll", "delay=0");
    SetTime("p_delay.dll", 6000);
    EXPECT_EQ(Act(none, 1, 1, 1234), 1234);
}

TEST_F(ProcessorTest, DelayKeepsItsNewestLevelsWhenArrivalsOutrunItsRing) {
    fw::TModule& m = Add("p_delay.dll", "delay=10000");
    // Five thousand arrivals in one millisecond each: more than the ring holds.
    for (int i = 0; i < 5000; ++i) {
        SetTime("p_delay.dll", i);
        Act(m, 1, 1, i);
    }
    SetTime("p_delay.dll", 20000);
    EXPECT_EQ(Act(m, 1, 1, 0), 4999);
}

TEST_F(ProcessorTest, SmoothingRisesAndFallsWithTheirTimeConstants) {
    fw::TModule& m = Add("p_smooth.dll", "rise=100;fall=0");
    SetTime("p_smooth.dll", 1000);
    EXPECT_EQ(Act(m, 1, 1, 0), 0); // the first arrival as it is
    SetTime("p_smooth.dll", 1100);
    EXPECT_EQ(Act(m, 1, 1, 5119), 3236); // 1 - 1/e of the way
    SetTime("p_smooth.dll", 1200);
    EXPECT_EQ(Act(m, 1, 1, 5119), 4426);
    SetTime("p_smooth.dll", 3000);
    EXPECT_EQ(Act(m, 1, 1, 5119), 5119); // arrives, does not creep
    EXPECT_EQ(Act(m, 1, 1, 0), 0);       // no fall time: straight down
    fw::TModule& slow = Add("p_smooth.dll", "rise=0;fall=1000");
    EXPECT_EQ(Act(slow, 1, 1, 4000), 4000);
    SetTime("p_smooth.dll", 4000);
    EXPECT_EQ(Act(slow, 1, 1, 0), 1472); // 1/e left
}

TEST_F(ProcessorTest, TheGateOpensAtTheThresholdAndClosesBelowItsHysteresis) {
    struct Step {
        int in, gate, sw;
    };
    const Step steps[] = {{1900, 0, 0}, {2000, 2000, 5119}, {1850, 1850, 5119}, {1801, 1801, 5119},
                          {1800, 0, 0}, {1900, 0, 0}, {5119, 5119, 5119}, {0, 0, 0}};
    fw::TModule& gate = Add("p_gate.dll", "threshold=2000;hysteresis=200");
    fw::TModule& sw = Add("p_gate.dll", "mode=switch;threshold=2000;hysteresis=200");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.in);
        EXPECT_EQ(Act(gate, 1, 1, s.in), s.gate);
        EXPECT_EQ(Act(sw, 1, 1, s.in), s.sw);
    }
    // A hysteresis beyond the threshold still lets the gate close when the level is gone.
    fw::TModule& wide = Add("p_gate.dll", "threshold=100;hysteresis=500");
    EXPECT_EQ(Act(wide, 1, 1, 100), 100);
    EXPECT_EQ(Act(wide, 1, 1, 1), 1);
    EXPECT_EQ(Act(wide, 1, 1, 0), 0);
    EXPECT_EQ(Act(wide, 1, 1, 50), 0);
}

} // namespace
} // namespace livetest

namespace livetest {
namespace {

// One output pin feeds one input: Split gives what arrives to eight outputs, each of them whole.
TEST_F(ProcessorTest, SplitGivesEveryOutputWhatArrived) {
    fw::TModule& faders = Add("in_faders.dll", "f1=3000");
    fw::TModule& split = fwtest::ModuleDesktopTest::Add("p_split.dll");
    ASSERT_EQ(split.InputCount(), 1);
    ASSERT_EQ(split.OutputCount(), 8);
    faders.Output(1).Connect(&split, 1);
    desktop->Process();
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(split.Output(k).Level(), 3000) << "output " << k;
    ExpectListed({"p_split.dll", fw::MenuCategory::Process, "Mixing", "Split"});
}

} // namespace
} // namespace livetest
