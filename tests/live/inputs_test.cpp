// The inputs: fader bank with its scenes, flash keys, oscillator and beat clock, driven through
// their exported records with the time set by the test.

#include <set>
#include <string>
#include <vector>

#include "engine/scenes/scene.h"
#include "engine/scenes/scenes.h"
#include "live_fixture.h"

namespace livetest {
namespace {

using Levels8 = std::vector<int>;

// ---- fader bank

class FaderBankTest : public LiveTest {
protected:
    // The base set-up comes first because the scene manager is built over the desktop that it
    // provides.
    void SetUp() override {
        LiveTest::SetUp();
        scenes = std::make_unique<fw::TSceneManager>(*desktop, programs);
    }
    // The scene manager goes before the base tears down the desktop it refers to.
    void TearDown() override {
        scenes.reset();
        LiveTest::TearDown();
    }
    // Levels of outputs 1 and 2 at time ms.
    std::vector<int> At(fw::TModule& bank, int64_t ms) {
        // The time is set before the outputs are read, as their levels during a fade depend on it.
        SetTime("in_faders.dll", ms);
        return {Act(bank, 0, 1, 0), Act(bank, 0, 2, 0)};
    }
    fw::TProgramState programs;
    std::unique_ptr<fw::TSceneManager> scenes;
};

// The levels pass through unscaled, from 1 up to 5119, and the faders the settings leave out read
// 0.
TEST_F(FaderBankTest, OutputsCarryTheFaderLevels) {
    fw::TModule& bank = Add("in_faders.dll", "f1=5119;f2=2560;f8=1");
    EXPECT_EQ(Levels(bank), (Levels8{5119, 2560, 0, 0, 0, 0, 0, 1}));
}

// Follows two faders through a fade of 1000 ms from 5000 and 3000 to 1000 and 0, then turns back
// halfway. The manager stores and recalls the scenes; the bank works out the levels from the time
// it is given.
TEST_F(FaderBankTest, ARecalledSceneFadesEveryFaderFromWhereItStandsOverTheFadeTime) {
    fw::TModule& bank = Add("in_faders.dll", "f1=1000");
    // Puts the bank among the modules whose settings a scene stores.
    bank.SetUsedForScene(true);
    scenes->Fade().Set(1000);
    scenes->Add(); // scene 1: f1 1000, f2 0
    bank.OpenSettings("f1=5000;f2=3000");
    scenes->Add(); // scene 2
    // The scene holds all eight faders, including those at 0, so a recall also brings down faders
    // that were raised later, as f2 is here.
    ASSERT_EQ(scenes->Scenes()[0].SceneData, (std::vector<std::string>{"f1=1000;f2=0;f3=0;f4=0;f5=0;f6=0;f7=0;f8=0"}));

    // The clock is set before the recall, so the fade counts from 10000.
    SetTime("in_faders.dll", 10000);
    scenes->Select(0);
    scenes->Recall();
    EXPECT_EQ(At(bank, 10000), (std::vector<int>{5000, 3000}));
    // A quarter of the time has gone: 5000 - 4000 / 4 = 4000 and 3000 - 3000 / 4 = 2250.
    EXPECT_EQ(At(bank, 10250), (std::vector<int>{4000, 2250}));
    EXPECT_EQ(At(bank, 10500), (std::vector<int>{3000, 1500}));
    // Saved mid-fade, the bank keeps where it is going.
    EXPECT_EQ(bank.SaveSettings(), "f1=1000;f2=0;f3=0;f4=0;f5=0;f6=0;f7=0;f8=0");

    // A recall during a fade starts from where the faders stand.
    scenes->Select(1);
    // The way is now from 3000 to 5000 and from 1500 to 3000, over a full 1000 ms again, so
    // halfway at 11000 gives 4000 and 2250.
    scenes->Recall();
    EXPECT_EQ(At(bank, 10500), (std::vector<int>{3000, 1500}));
    EXPECT_EQ(At(bank, 11000), (std::vector<int>{4000, 2250}));
    EXPECT_EQ(At(bank, 11500), (std::vector<int>{5000, 3000}));
    // Long after the end the levels stay at the target and don't run past it.
    EXPECT_EQ(At(bank, 20000), (std::vector<int>{5000, 3000}));
}

TEST_F(FaderBankTest, AFadeTimeOfZeroOrAModuleExcludedFromFadesJumps) {
    fw::TModule& bank = Add("in_faders.dll", "f1=4000");
    SetTime("in_faders.dll", 500);
    // Goes through the module's own record without the scene manager, with 0 for both last
    // arguments; the new levels are there in the same millisecond.
    bank.Ops().openscene(bank.Rec(), "f1=100;f2=200", 0, 0);
    EXPECT_EQ(At(bank, 500), (std::vector<int>{100, 200}));

    bank.SetUsedForScene(true);
    scenes->Fade().Set(2000);
    scenes->Add();
    bank.OpenSettings("f1=3000");
    // Set after the scene was stored, so it has to take effect at the recall.
    bank.ExcludeFromFadeTime = true;
    scenes->Select(0);
    scenes->Recall();
    // The clock has not moved since the recall. With the 2000 ms fade f1 would still stand at
    // 3000, so 100 shows the jump.
    EXPECT_EQ(At(bank, 500), (std::vector<int>{100, 200}));
}

TEST_F(FaderBankTest, SceneDataWithBadFieldsLeavesThoseFadersWhereTheyAre) {
    fw::TModule& bank = Add("in_faders.dll", "f1=4000;f2=10;f3=20");
    // f1 has no number, f3 is refused as too large instead of being cut down, and the last field
    // has no value. None of them stops f2 from being read.
    bank.Ops().openscene(bank.Rec(), "f1=abc;f2=700;f3=6000;junk", 0, 0);
    EXPECT_EQ(bank.SaveSettings(), "f1=4000;f2=700;f3=20;f4=0;f5=0;f6=0;f7=0;f8=0");
}

// ---- flash keys

using FlashKeysTest = LiveTest;

TEST_F(FlashKeysTest, MomentaryKeysFlashWhileHeldAndToggleKeysFromPressToPress) {
    // Key 2 toggles at level 3000, and keys 3 and 4 share code 81, which is 'Q', with levels of
    // their own. What is not given falls back to the key's own digit, full level and momentary.
    fw::TModule& keys = Add("in_flashkeys.dll", "m2=toggle;l2=3000;k3=81;l3=1000;k4=81");
    struct Step {
        const char* what;
        bool release;
        uint32_t key;
        Levels8 levels;
    };
    // The steps build on each other, so their order matters. Key 2 turns on at its first press,
    // off at the second and on at the third; its releases and the repeats while it is held change
    // nothing.
    const Step steps[] = {
        {"press 1", false, '1', {5119, 0, 0, 0, 0, 0, 0, 0}},
        {"repeat 1", false, '1', {5119, 0, 0, 0, 0, 0, 0, 0}},
        {"press 2", false, '2', {5119, 3000, 0, 0, 0, 0, 0, 0}},
        {"release 1", true, '1', {0, 3000, 0, 0, 0, 0, 0, 0}},
        {"release 2", true, '2', {0, 3000, 0, 0, 0, 0, 0, 0}},
        {"press Q: keys 3 and 4", false, 'Q', {0, 3000, 1000, 5119, 0, 0, 0, 0}},
        {"release Q", true, 'Q', {0, 3000, 0, 0, 0, 0, 0, 0}},
        {"press 2 again", false, '2', {0, 0, 0, 0, 0, 0, 0, 0}},
        {"repeat 2 while held", false, '2', {0, 0, 0, 0, 0, 0, 0, 0}},
        {"release 2", true, '2', {0, 0, 0, 0, 0, 0, 0, 0}},
        {"press 2 a third time", false, '2', {0, 3000, 0, 0, 0, 0, 0, 0}},
        {"press 3, no key of theirs (3 is now Q)", false, '3', {0, 3000, 0, 0, 0, 0, 0, 0}},
        {"press 8", false, '8', {0, 3000, 0, 0, 0, 0, 0, 5119}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.release) Release(keys, s.key);
        else Press(keys, s.key);
        EXPECT_EQ(Levels(keys), s.levels);
    }
}

TEST_F(FlashKeysTest, ReadingSettingsLetsGoOfEveryKey) {
    fw::TModule& keys = Add("in_flashkeys.dll", "m1=toggle");
    Press(keys, '1');
    Press(keys, '5');
    EXPECT_EQ(Levels(keys), (Levels8{5119, 0, 0, 0, 5119, 0, 0, 0}));
    // The same settings are read again, so the reset can't come from a changed value. It clears
    // the toggled key 1 as well as the held key 5.
    keys.OpenSettings("m1=toggle");
    EXPECT_EQ(Levels(keys), (Levels8{0, 0, 0, 0, 0, 0, 0, 0}));
    // The release of a key held through it turns nothing on, the next press does.
    Release(keys, '5');
    // Key 1 was never released after its first press. That this press counts shows that reading
    // the settings also forgets which keys were down; otherwise it would pass for a repeat.
    Press(keys, '1');
    EXPECT_EQ(Levels(keys), (Levels8{5119, 0, 0, 0, 0, 0, 0, 0}));
}

// ---- oscillator

using OscillatorTest = LiveTest;

TEST_F(OscillatorTest, EachWaveThroughOneCycleOfOneHertz) {
    struct Case {
        const char* wave;
        std::vector<int> quarter; // output 1 at 0, 250, 500 and 750 ms
    };
    const Case cases[] = {
        {"sine", {0, 2560, 5119, 2560}},
        {"square", {5119, 5119, 0, 0}},
        {"saw", {0, 1280, 2560, 3839}},
        {"triangle", {0, 2560, 5119, 2560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wave);
        // Back to 0 before the module is added, since the previous case left the time at 1000.
        SetTime("in_oscillator.dll", 0);
        fw::TModule& osc = Add("in_oscillator.dll", (std::string("rate=1;wave=") + c.wave).c_str());
        std::vector<int> seen;
        // At 1 Hz these are the four quarters of a cycle, and 1000 is the start of the next.
        for (int64_t t : {0, 250, 500, 750, 1000}) {
            SetTime("in_oscillator.dll", t);
            seen.push_back(Levels(osc)[0]);
        }
        std::vector<int> expected = c.quarter;
        expected.push_back(c.quarter[0]); // a whole cycle later it is where it began
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_NEAR(seen[i], expected[i], 1) << "at " << i * 250 << " ms"; // the half of a sine rounds either way
    }
}

TEST_F(OscillatorTest, LaterOutputsLagByAnEighthOfTheSpreadAndDepthScales) {
    SetTime("in_oscillator.dll", 0);
    fw::TModule& saw = Add("in_oscillator.dll", "wave=saw;rate=1;spread=360");
    // With a spread of 360 each output lags 45 degrees behind the one before. While output 1 is at
    // 0, output 2 stands at 7/8 of the saw, 5119 * 0.875 = 4479, and output 8 at 1/8, which is
    // 640.
    EXPECT_EQ(Levels(saw), (Levels8{0, 4479, 3839, 3199, 2560, 1920, 1280, 640}));
    fw::TModule& half = Add("in_oscillator.dll", "wave=sine;rate=1;depth=50;spread=180");
    SetTime("in_oscillator.dll", 0);
    // The levels are not needed; this pass at 0 is what the one at 500 counts its half cycle from.
    Levels(half);
    SetTime("in_oscillator.dll", 500);
    // Output 5 is 90 degrees behind output 1: half way up its sine.
    Levels8 levels = Levels(half);
    // Depth 50 halves the top of the sine, 5119 / 2 rounded to 2560. Output 5 stands at half of
    // that, 1280.
    EXPECT_EQ(levels[0], 2560);
    EXPECT_EQ(levels[4], 1280);
}

TEST_F(OscillatorTest, ANewRateGoesOnFromWhereTheWaveStands) {
    SetTime("in_oscillator.dll", 0);
    fw::TModule& saw = Add("in_oscillator.dll", "wave=saw;rate=1");
    Levels(saw);
    SetTime("in_oscillator.dll", 500);
    EXPECT_EQ(Levels(saw)[0], 2560);
    saw.OpenSettings("wave=saw;rate=2"); // as the view's rate slider sets it, between passes
    // The next pass counts the time since the last at the old rate: no jump.
    SetTime("in_oscillator.dll", 625);
    // 125 ms at the old 1 Hz add an eighth to the half cycle: 0.625 * 5119 = 3199. At the new rate
    // it would already be three quarters, 3839.
    EXPECT_EQ(Levels(saw)[0], 3199);
    // From there on a quarter cycle in 125 ms.
    SetTime("in_oscillator.dll", 750);
    // Now 125 ms at 2 Hz add a quarter: 0.875 * 5119 = 4479.
    EXPECT_EQ(Levels(saw)[0], 4479);
    SetTime("in_oscillator.dll", 875);
    EXPECT_EQ(Levels(saw)[0], 640); // over the top of the cycle: an eighth into the next
}

TEST_F(OscillatorTest, ANarrowSquareWithFullSpreadChasesFromOutputToOutput) {
    SetTime("in_oscillator.dll", 0);
    // A width of 12 percent is 120 ms of the 1000 ms cycle, a little less than the 125 ms between
    // neighbouring outputs, so their pulses never overlap.
    fw::TModule& chase = Add("in_oscillator.dll", "wave=square;rate=1;spread=360;width=12");
    for (int step = 0; step < 10; ++step) {
        SCOPED_TRACE(step);
        // Reads 10 ms into each eighth, clear of the edges: the output whose turn it is has been
        // on for 10 ms, while the one before is at 135 ms and off again.
        SetTime("in_oscillator.dll", step * 125 + 10);
        Levels8 expected(8, 0);
        // Steps 8 and 9 wrap round to outputs 1 and 2 and so cover the start of the second cycle.
        expected[step % 8] = 5119;
        EXPECT_EQ(Levels(chase), expected);
    }
}

TEST_F(OscillatorTest, RandomHoldsALevelPerOutputForACycle) {
    SetTime("in_oscillator.dll", 0);
    fw::TModule& random = Add("in_oscillator.dll", "wave=random;rate=2;spread=360");
    std::set<int> seen;
    Levels8 cycleStart = Levels(random);
    // The outputs behind output 1 start in a cycle of their own too, with a level of their own.
    EXPECT_NE(Levels8(cycleStart.begin() + 1, cycleStart.end()), Levels8(7, 0));
    // 3000 ms at 2 Hz make six cycles, each read 50 times.
    for (int64_t t = 0; t < 3000; t += 10) {
        SetTime("in_oscillator.dll", t);
        Levels8 levels = Levels(random);
        for (int level : levels) {
            ASSERT_GE(level, 0);
            ASSERT_LE(level, Full);
        }
        // Output 1 keeps its level through its cycle of 500 ms.
        if (t % 500 == 0) cycleStart = levels;
        else EXPECT_EQ(levels[0], cycleStart[0]) << t;
        seen.insert(levels[0]);
    }
    // Six cycles could give six levels; five are enough, so one chance repeat doesn't fail the
    // test.
    EXPECT_GE(seen.size(), 5u);
}

// ---- beat clock

class BeatClockTest : public LiveTest {
protected:
    std::vector<int> At(fw::TModule& clock, int64_t ms, const std::string& file = "in_beatclock.dll") {
        SetTime(file, ms);
        return {Act(clock, 0, 1, 0), Act(clock, 0, 2, 0)};
    }
    // The release belongs to the tap: without it the next press would count as a repeat of a held
    // key.
    void TapKey(fw::TModule& clock, int64_t ms) {
        SetTime("in_beatclock.dll", ms);
        Press(clock, 'T');
        Release(clock, 'T');
    }
};

TEST_F(BeatClockTest, TappedKeysSetTheTempoAndTheBeatStartsAtTheLastTap) {
    fw::TModule& clock = Add("in_beatclock.dll");
    for (int64_t t : {0, 400, 800}) TapKey(clock, t);
    // Taps 400 ms apart give 60000 / 400 = 150 beats a minute. 84 is the code of 'T'.
    EXPECT_EQ(clock.SaveSettings(), "bpm=150.00;key=84;pulse=100");
    struct Step {
        int64_t ms;
        int beat, ramp;
    };
    // The beat is on for the 100 ms of its pulse from the last tap at 800, while the ramp climbs
    // through the 400 ms: 50 / 400 * 5119 = 640 at 850 and 399 / 400 * 5119 = 5106 at 1199. At
    // 1200 both start over without a tap.
    for (Step s : {Step{800, 5119, 0}, Step{850, 5119, 640}, Step{900, 0, 1280}, Step{1000, 0, 2560},
                   Step{1199, 0, 5106}, Step{1200, 5119, 0}, Step{1300, 0, 1280}}) {
        SCOPED_TRACE(s.ms);
        EXPECT_EQ(At(clock, s.ms), (std::vector<int>{s.beat, s.ramp}));
    }
}

TEST_F(BeatClockTest, APauseStartsANewCountAndAHeldKeyTapsOnce) {
    fw::TModule& clock = Add("in_beatclock.dll", "key=32");
    for (int64_t t : {0, 500}) {
        SetTime("in_beatclock.dll", t);
        Press(clock, ' ');
        Press(clock, ' '); // repeated while held
        Release(clock, ' ');
    }
    EXPECT_EQ(clock.SaveSettings(), "bpm=120.00;key=32;pulse=100");
    // The 4500 ms since the last tap are a pause and not an interval. The count starts anew at
    // 5000, and 300 ms give 60000 / 300 = 200.
    for (int64_t t : {5000, 5300}) {
        SetTime("in_beatclock.dll", t);
        Press(clock, ' ');
        Release(clock, ' ');
    }
    EXPECT_EQ(clock.SaveSettings(), "bpm=200.00;key=32;pulse=100");
    // Taps faster than the fastest tempo give the fastest.
    for (int64_t t : {9000, 9050, 9100}) {
        SetTime("in_beatclock.dll", t);
        Press(clock, ' ');
        Release(clock, ' ');
    }
    // 50 ms would be 1200 beats a minute; the tempo stops at 300.
    EXPECT_EQ(clock.SaveSettings(), "bpm=300.00;key=32;pulse=100");
    Press(clock, 'T'); // not its key any more
    EXPECT_EQ(clock.SaveSettings(), "bpm=300.00;key=32;pulse=100");
}

// Level and time go in together, and the beat on output 1 shows whether a tap was taken: with a
// pulse of 50 ms it is on just after a tap and off again by the next reading beyond that.
TEST_F(BeatClockTest, TheVariantWithAnInputTapsWhenItsLevelRisesPastHalf) {
    fw::TModule& clock = Add("p_beatclock.dll", "pulse=50");
    struct Arrival {
        int64_t ms;
        int level;
        int beat;
    };
    // Rising at 0, 600 and 1200; the wobble at 700 stays above the low mark and taps nothing.
    const Arrival arrivals[] = {{0, 5119, 5119}, {100, 0, 0}, {600, 3000, 5119}, {640, 2600, 5119}, {700, 2100, 0},
                                {800, 2600, 0}, {1000, 0, 0}, {1200, 5119, 5119}, {1260, 5119, 0}};
    // At 800 the level passes half again, but it had not dropped below the low mark since 600, so
    // the beat stays off. The drop to 0 at 1000 makes the rise at 1200 count.
    for (const Arrival& a : arrivals) {
        SCOPED_TRACE(a.ms);
        SetTime("p_beatclock.dll", a.ms);
        std::vector<FwValue> values(FW_VALUE_COUNT, static_cast<FwValue>(a.level));
        EXPECT_EQ(Act(clock, 1, 1, values.data(), "1|"), a.beat);
        // Act was given a writable pointer, so the array is filled afresh before output 2 is run
        // with the same level.
        values.assign(FW_VALUE_COUNT, static_cast<FwValue>(a.level));
        Act(clock, 1, 2, values.data(), "1|");
    }
    // The taps at 0, 600 and 1200 are 600 ms apart: 60000 / 600 = 100. A tap taken at 800 would
    // have changed this.
    EXPECT_EQ(clock.SaveSettings(), "bpm=100.00;key=84;pulse=50");
}

} // namespace
} // namespace livetest
