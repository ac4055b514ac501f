// The processing pass: what reaches which module, in which order, and what the pins show.

#include "desktop_fixture.h"

#include <algorithm>

#include "engine/core/values.h"
#include "engine/core/time.h"
#include "platform/clock.h"
#include "manual_clock.h"

using namespace fwtest;

namespace {

using fw::TModule;

// Probes that note each call as "<name> in=<n> out=<k> avg=<mean>".
struct Recorder {
    std::vector<std::string> calls;
    // Builds a probe that first notes the call and then runs the optional action, so avg is the
    // mean of what arrived, not of what the action writes. Without an action the result is 1 and
    // the array goes on unchanged.
    ProbeShape Probe(const std::string& name, int inputs, int outputs, std::function<uint8_t(int, int, FwValue*)> then = {}) {
        ProbeShape shape{.inputs = inputs, .outputs = outputs, .name = name};
        // The name and the action are copied into the probe, but the recorder is held by pointer.
        // It must outlive each pass that runs its probes.
        shape.action = [this, name, then](int in, int out, FwValue* v) -> uint8_t {
            calls.push_back(name + " in=" + std::to_string(in) + " out=" + std::to_string(out) +
                            " avg=" + std::to_string(fw::MeanOf1024(v)));
            return then ? then(in, out, v) : 1;
        };
        return shape;
    }
};

void Fill(FwValue* v, FwValue level) { std::fill(v, v + FW_VALUE_COUNT, level); }

TEST_F(DesktopTest, OutputsRunDepthFirstEachWithAFreshCopyOfTheArrival) {
    // The pass follows output 1 down to its end before it takes output 2. The split writes 200, a
    // receives that and writes 300, and b receives 300. Only then does the split run again, with
    // the source's 100, and its 400 reaches c.
    Recorder r;
    TModule& source = AddProbe(r.Probe("src", 0, 1, [](int, int, FwValue* v) { Fill(v, 100); return uint8_t{1}; }));
    // Two outputs that each write their own level: output 2 must still see 100, not 200.
    TModule& split = AddProbe(r.Probe("split", 1, 2, [](int, int out, FwValue* v) {
        Fill(v, static_cast<FwValue>(out * 200));
        return uint8_t{1};
    }));
    // a overwrites its copy too: the split's arrival must still reach output 2 untouched.
    TModule& a = AddProbe(r.Probe("a", 1, 1, [](int, int, FwValue* v) { Fill(v, 300); return uint8_t{1}; }));
    TModule& b = AddProbe(r.Probe("b", 1, 0));
    TModule& c = AddProbe(r.Probe("c", 1, 0));
    Link(source, 1, split, 1);
    Link(split, 1, a, 1);
    Link(a, 1, b, 1);
    Link(split, 2, c, 1);
    desktop->Process();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"src in=0 out=1 avg=0", "split in=1 out=1 avg=100",
                                                 "a in=1 out=1 avg=200", "b in=1 out=0 avg=300",
                                                 "split in=1 out=2 avg=100", "c in=1 out=0 avg=400"}));
}

TEST_F(DesktopTest, AZeroResultStopsItsBranchOnly) {
    // The sink's own log is what proves the arrivals: the blocked branch ends at input 1 and the
    // open one at input 2, so the input number tells which of them got through.
    ExtensionLog sink(ModulePath("out_testsink.dll"));
    TModule& source = Add("in_testsource.dll", "level=300");
    TModule& blocked = Add("p_testpass.dll", "block=1");
    TModule& open = Add("p_testpass.dll");
    TModule& out = Add("out_testsink.dll");
    Link(source, 1, blocked, 1);
    Link(blocked, 1, out, 1);
    Link(source, 2, open, 1);
    Link(open, 1, out, 2);
    // Drops whatever was logged while the modules were made and linked, so only the pass is
    // counted.
    sink.Reset();
    desktop->Process();
    std::vector<std::string> arrivals = sink.Lines("action");
    ASSERT_EQ(arrivals.size(), 1u);
    EXPECT_NE(arrivals[0].find("in=2 out=0"), std::string::npos) << arrivals[0];
    EXPECT_NE(arrivals[0].find("avg=300"), std::string::npos) << arrivals[0];
    EXPECT_EQ(blocked.Output(1).Level(), 0); // nothing went out, nothing shown
    EXPECT_EQ(open.Output(1).Level(), 300);
    EXPECT_EQ(out.Input(2).Level(), 300);
}

TEST_F(DesktopTest, SourcesStartInModulesOrderAndOthersOnlyWhenFed) {
    Recorder r;
    TModule& first = AddProbe(r.Probe("first", 0, 1));
    // It has inputs, so it is not a source and waits for an arrival. Nothing is linked to it, and
    // it must not appear in the calls.
    TModule& unfed = AddProbe(r.Probe("unfed", 2, 1));
    AddProbe(r.Probe("lonely", 0, 0)); // no pins: never runs
    AddProbe(r.Probe("second", 0, 2));
    (void)unfed;
    desktop->Process();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"first in=0 out=1 avg=0", "second in=0 out=1 avg=0",
                                                 "second in=0 out=2 avg=0"}));
    r.calls.clear();
    // Bringing a module to the front also changes when it runs: first now comes after both outputs
    // of second.
    desktop->BringModuleToFront(first);
    desktop->Process();
    EXPECT_EQ(r.calls.back(), "first in=0 out=1 avg=0");
}

TEST_F(DesktopTest, LinkedPinTextsReachTheModule) {
    ExtensionLog log(ModulePath("in_testsource.dll"));
    TModule& source = Add("in_testsource.dll");
    TModule& sink = Add("out_testsink.dll");
    // The lines are picked by index below, so the log must start empty: entry 0 is the call for
    // output 1 and entry 1 the call for output 2.
    log.Reset();
    desktop->Process();
    EXPECT_EQ(log.Lines("action")[0], "action in=0 out=1 li= lo= avg=100"); // never linked: empty
    // In the link text each pin has an entry closed by a bar. With output 2 linked, the source
    // sees "|1||": empty, 1, empty. The sink, linked at its second input, reports "|1|".
    Link(source, 2, sink, 2);
    log.Reset();
    desktop->Process();
    EXPECT_EQ(log.Lines("action")[1], "action in=0 out=2 li= lo=|1|| avg=100");
    EXPECT_EQ(sink.InputLinks(), "|1|");
}

TEST_F(DesktopTest, LuaModulesGetZeroArraysAtTheirUnlinkedInputsFirst) {
    Recorder r;
    TModule& s1 = AddProbe(r.Probe("s1", 0, 1, [](int, int, FwValue* v) { Fill(v, 10); return uint8_t{1}; }));
    TModule& s3 = AddProbe(r.Probe("s3", 0, 1, [](int, int, FwValue* v) { Fill(v, 30); return uint8_t{1}; }));
    // The second argument makes this probe a Lua module. Inputs 2 and 4 stay unlinked on purpose,
    // one on each side of the linked input 3, to show that zeros go to both before the 30 is
    // handed over.
    TModule& lua = AddProbe(r.Probe("lua", 4, 0), true);
    Link(s1, 1, lua, 1);
    Link(s3, 1, lua, 3);
    desktop->Process();
    EXPECT_EQ(r.calls, (std::vector<std::string>{
                           "s1 in=0 out=1 avg=0", "lua in=1 out=0 avg=10", // input 1: nothing before it
                           "s3 in=0 out=1 avg=0", "lua in=2 out=0 avg=0",  // input 3: zeros at 2 and 4 first
                           "lua in=4 out=0 avg=0", "lua in=3 out=0 avg=30"}));
}

TEST_F(DesktopTest, AStoredCycleEndsThePassAtTheRepeatedModule) {
    Recorder r;
    TModule& source = AddProbe(r.Probe("src", 0, 1));
    TModule& a = AddProbe(r.Probe("a", 2, 1));
    TModule& b = AddProbe(r.Probe("b", 1, 1));
    Link(source, 1, a, 1);
    Link(a, 1, b, 1);
    // Closes the ring a, b, a. The pass still shows b sending to it, but a is already on the
    // current path and is not called a second time.
    Link(b, 1, a, 2); // as a stored desktop may hold it
    desktop->Process();
    EXPECT_EQ(r.calls, (std::vector<std::string>{"src in=0 out=1 avg=0", "a in=1 out=1 avg=0", "b in=1 out=1 avg=0"}));
    desktop->Process(); // the guard was released: the next pass runs the same way
    EXPECT_EQ(r.calls.size(), 6u);
}

// The pass must not use call stack for each module it descends through, since a chain this long
// could exhaust it. The sink counts the arrival only if the source's 7 came through all 100000
// modules.
TEST_F(DesktopTest, AChainOfAHundredThousandModulesRuns) {
    int arrivals = 0;
    ProbeShape pass{.inputs = 1, .outputs = 1};
    ProbeShape sink{.inputs = 1, .outputs = 0};
    sink.action = [&](int, int, FwValue* v) {
        // Checking the level as well as the call catches an array that was replaced or cleared on
        // the way.
        arrivals += v[0] == 7 ? 1 : 0;
        return uint8_t{0};
    };
    ProbeShape source{.inputs = 0, .outputs = 1};
    source.action = [](int, int, FwValue* v) { Fill(v, 7); return uint8_t{1}; };
    TModule* previous = &AddProbe(source);
    for (int i = 0; i < 100000; ++i) {
        TModule& next = AddProbe(pass);
        Link(*previous, 1, next, 1);
        // Keeps a pointer to a module while many more are added, so the desktop must not move
        // modules in memory as it grows.
        previous = &next;
    }
    Link(*previous, 1, AddProbe(sink), 1);
    desktop->Process();
    EXPECT_EQ(arrivals, 1);
}

// The worst case of the array pool: every module of a deep chain still has an output to take
// while all below it run, and every third is a Lua module with its zero feeds between.
TEST_F(DesktopTest, EveryModuleOfADeepBranchingChainKeepsItsArrivalForItsLastOutput) {
    constexpr int length = 3000;
    // checked counts the calls for output 2, so that a pass which never reached them could not
    // succeed with spoiled at 0.
    int checked = 0, spoiled = 0;
    ProbeShape source{.inputs = 0, .outputs = 1};
    source.action = [](int, int, FwValue* v) { Fill(v, 0); return uint8_t{1}; };
    TModule* previous = &AddProbe(source);
    ProbeShape sink{.inputs = 1, .outputs = 0};
    for (int i = 0; i < length; ++i) {
        // Input 2 is never linked. It gives the Lua modules an input to feed with zeros; the other
        // modules are not called for it.
        ProbeShape split{.inputs = 2, .outputs = 2};
        // The index is captured by value because each module needs its own; the counters are
        // shared by reference. Module i receives level i: the source sends 0, module 0 sends 1 to
        // module 1, and so on down the chain.
        split.action = [&, i](int in, int out, FwValue* v) -> uint8_t {
            if (in == 2) { // a zero feed
                spoiled += v[0] != 0 || v[FW_VALUE_COUNT - 1] != 0;
                // Returning 0 ends the zero feed here, so it does not run down the rest of the
                // chain and upset the counts.
                return 0;
            }
            if (out == 2) {
                ++checked;
                // Output 2 is taken after everything below output 1 has run. The arrival must
                // still hold i at both ends of the array, although this module wrote i + 1 for
                // output 1 and all deeper modules wrote theirs.
                spoiled += v[0] != i || v[FW_VALUE_COUNT - 1] != i;
                return 1;
            }
            Fill(v, static_cast<FwValue>(i + 1));
            return 1;
        };
        TModule& next = AddProbe(split, i % 3 == 0);
        Link(*previous, 1, next, 1);
        Link(next, 2, AddProbe(sink), 1);
        previous = &next;
    }
    // The second pass starts with arrays the first one has used, so leftovers from it would show
    // up as spoiled. Two passes over 3000 modules make 6000 checks.
    for (int pass = 0; pass < 2; ++pass) desktop->Process();
    EXPECT_EQ(checked, 2 * length);
    EXPECT_EQ(spoiled, 0);
}

TEST_F(DesktopTest, EveryLinkShowsTheLevelThatWentOverIt) {
    // Makes an action that writes a level and returns the given result. With result 0 the level is
    // written but not sent.
    auto send = [](FwValue level, uint8_t result = 1) {
        return [=](int, int, FwValue* v) { Fill(v, level); return result; };
    };
    ProbeShape source{.inputs = 0, .outputs = 1};
    ProbeShape split{.inputs = 1, .outputs = 2};
    ProbeShape blocker{.inputs = 1, .outputs = 1};
    ProbeShape mixer{.inputs = 2, .outputs = 1};
    ProbeShape pass{.inputs = 1, .outputs = 1};
    ProbeShape sink{.inputs = 2, .outputs = 0};
    source.action = send(100);
    TModule& s = AddProbe(source);
    // Output 1 sends 300. Output 2 writes 400 but returns 0, so that link must show 0 on both ends
    // and not the 400 left in the array.
    split.action = [](int, int out, FwValue* v) { Fill(v, out == 1 ? 300 : 400); return uint8_t{out == 1}; };
    TModule& a = AddProbe(split);          // overwrites what arrived
    blocker.action = send(999, 0);
    TModule& b = AddProbe(blocker);        // overwrites it too, then sends nothing
    TModule& z = AddProbe(sink);
    // The shape is reused with another action. Probes added earlier keep the action they were
    // given, so s still sends 100 while t sends 50.
    source.action = send(50);
    TModule& t = AddProbe(source);
    mixer.action = send(60);
    TModule& lua = AddProbe(mixer, true);  // zero arrays come first
    source.action = send(70);
    TModule& u = AddProbe(source);
    TModule& x = AddProbe(pass);
    TModule& y = AddProbe(pass);
    Link(s, 1, a, 1);
    Link(a, 1, b, 1);
    Link(a, 2, z, 1);
    Link(t, 1, lua, 2);
    Link(lua, 1, z, 2);
    Link(u, 1, x, 1);
    Link(x, 1, y, 1);
    pass.inputs = 2;
    TModule& w = AddProbe(pass);
    Link(y, 1, w, 1);
    // An input holds one link, so the new one displaces the link from u. The pass then enters the
    // ring through w's input 2 and runs w, x and y. The link from y back to w still shows 70,
    // although w is not run again.
    Link(w, 1, x, 1); // takes over x's input: u now feeds nothing, the cycle is w, x, y
    Link(u, 1, w, 2);
    desktop->Process();
    // Both ends of a link are checked, since the output and the input store their levels
    // separately.
    struct Case {
        const char* link;
        fw::TOutput& from;
        fw::TInput& to;
        uint16_t level;
    } cases[] = {
        {"source to a module that overwrites it", s.Output(1), a.Input(1), 100},
        {"to a module that sends nothing", a.Output(1), b.Input(1), 300},
        {"a blocked output", a.Output(2), z.Input(1), 0},
        {"to a Lua module", t.Output(1), lua.Input(2), 50},
        {"to a module without outputs", lua.Output(1), z.Input(2), 60},
        {"into the cycle", u.Output(1), w.Input(2), 70},
        {"round the cycle", w.Output(1), x.Input(1), 70},
        {"round the cycle", x.Output(1), y.Input(1), 70},
        {"closing the cycle", y.Output(1), w.Input(1), 70},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from.Level(), c.level) << c.link;
        EXPECT_EQ(c.to.Level(), c.level) << c.link;
    }
}

TEST_F(DesktopTest, APassReadsTheClockOnceForAllItsPins) {
    // At 1000 counts per second the counter value is the time in milliseconds, and reads tells how
    // often the clock was asked.
    struct CountingClock : fw::ClockSource {
        int64_t ms = 1000;
        int reads = 0;
        int64_t CounterFrequency() override { return 1000; }
        bool ReadCounter(int64_t& value) override {
            ++reads;
            value = ms;
            return true;
        }
        uint32_t TickCount() override { return static_cast<uint32_t>(ms); }
    } clock;
    fw::SetClockSource(&clock);
    fw::QueryClockFrequency();
    settings.IntervalGraphics = 50;
    // Captured by reference in the source's action, so later changes take effect in the next pass
    // without a new probe.
    FwValue level = 100;
    ProbeShape source{.inputs = 0, .outputs = 1};
    source.action = [&](int, int, FwValue* v) { Fill(v, level); return uint8_t{1}; };
    TModule* last = &AddProbe(source);
    // Collects six pins: the source's output, three inputs and the two outputs between them.
    std::vector<fw::TConnector*> pins{&last->Output(1)};
    for (int i = 0; i < 3; ++i) {
        TModule& next = AddProbe({.inputs = 1, .outputs = i < 2 ? 1 : 0});
        Link(*last, 1, next, 1);
        pins.push_back(&next.Input(1));
        if (i < 2) pins.push_back(&next.Output(1));
        last = &next;
    }
    auto texts = [&] {
        std::vector<std::string> shown;
        for (fw::TConnector* pin : pins) shown.push_back(pin->PinText());
        return shown;
    };
    desktop->Process();
    EXPECT_EQ(clock.reads, 1);
    EXPECT_EQ(texts(), std::vector<std::string>(pins.size(), "10"));
    level = 200;
    clock.ms += 50; // not more than the interval: every pin keeps what it shows
    desktop->Process();
    EXPECT_EQ(clock.reads, 2);
    EXPECT_EQ(texts(), std::vector<std::string>(pins.size(), "10"));
    // Throttling holds back only the display; the level itself is already the new one.
    EXPECT_EQ(pins.back()->Level(), 200);
    // Now 51 ms have passed since the pins last changed, which is more than the interval of 50.
    clock.ms += 1;
    desktop->Process();
    EXPECT_EQ(texts(), std::vector<std::string>(pins.size(), "20"));
    settings.IntervalGraphics = 1;
    desktop->Process();
    EXPECT_EQ(clock.reads, 3); // every change shows: no reading at all
    // The clock is a local object, so it must be taken out before the test ends and the object
    // goes away.
    fw::SetClockSource(nullptr);
}

TEST_F(DesktopTest, PinsShowTheLevelOnlyWhileTheDataFlowIsShown) {
    TModule& source = Add("in_testsource.dll", "level=2560");
    TModule& sink = Add("out_testsink.dll");
    Link(source, 1, sink, 1);
    // Two conditions can each suppress the text: the setting, and a minimized host. They are tried
    // one at a time, with the other in its showing state.
    settings.VisualiseDataFlow = false;
    desktop->Process();
    EXPECT_EQ(source.Output(1).PinText(), "");
    settings.VisualiseDataFlow = true;
    host->IsMinimized = true;
    desktop->Process();
    EXPECT_EQ(source.Output(1).PinText(), "");
    host->IsMinimized = false;
    desktop->Process();
    EXPECT_EQ(source.Output(1).PinText(), "256");
    EXPECT_EQ(sink.Input(1).PinText(), "256");
    EXPECT_EQ(source.Output(1).FillColor(), fw::Rgb(0, 255, 0));
    EXPECT_EQ(source.Output(2).PinText(), "256"); // an unlinked output that emits shows it too
    // Clears what is displayed and returns the pin to its idle colour without waiting for another
    // pass.
    desktop->RefreshPins();
    EXPECT_EQ(source.Output(1).PinText(), "");
    EXPECT_EQ(source.Output(1).FillColor(), source.Output(1).IdleColor());
}

TEST(PinDisplay, ScalesShadesAndTextColour) {
    // The scales round differently. On 512 the level 5119 is 511.9 and shows 512, and 9 is 0.9 and
    // shows 1. On 256 the fraction is cut: 5119 is 255.95 and shows 255, and 19 is 0.95 and shows
    // 0. The displays 0 and 64 give no text.
    struct Scale {
        int display;
        uint16_t level;
        const char* text;
    } scales[] = {
        {512, 5119, "512"}, {512, 0, "0"}, {512, 9, "1"}, {256, 5119, "255"}, {256, 19, "0"},
        {128, 5119, "127"}, {100, 5119, "100"}, {100, 50, "0"}, {100, 51, "1"}, {0, 5119, ""}, {64, 100, ""},
    };
    for (const Scale& s : scales) EXPECT_EQ(fw::ScaledLevelText(s.display, s.level), s.text) << s.display << " " << s.level;

    // With shading on, the active colour is scaled by the level: 2560 is half, and 127.5 is cut to
    // 127. Level 0 is then black rather than the idle colour. With shading off, level 1 is enough
    // for the full active colour.
    const fw::TColor idle = fw::Rgb(0, 128, 0), active = fw::Rgb(0, 255, 0);
    EXPECT_EQ(fw::LevelColor(true, 2560, idle, active), fw::Rgb(0, 127, 0));
    EXPECT_EQ(fw::LevelColor(true, 0, idle, active), fw::Rgb(0, 0, 0));
    EXPECT_EQ(fw::LevelColor(true, 9000, idle, active), active); // above full stays at full
    EXPECT_EQ(fw::LevelColor(false, 1, idle, active), active);
    EXPECT_EQ(fw::LevelColor(false, 0, idle, active), idle);
}

TEST_F(DesktopTest, TheGraphicsIntervalThrottlesEachPin) {
    fwtest::ManualClock clock;
    fw::SetClockSource(&clock);
    fw::QueryClockFrequency();
    settings.IntervalGraphics = 50;
    TModule& m = AddProbe({.inputs = 0, .outputs = 1});
    fw::TOutput& pin = m.Output(1);
    pin.SetLevel(100); // more than 50 ms since the pin was made at time 0
    EXPECT_EQ(pin.PinText(), "10");
    clock.ms += 10;
    pin.SetLevel(200);
    EXPECT_EQ(pin.PinText(), "10"); // stored, not shown
    EXPECT_EQ(pin.Level(), 200);
    // The interval runs from the last change shown, not from the last level stored: 10 + 41 = 51
    // ms since "10" appeared. Counted from the 200, it would be 41 ms and still too early.
    clock.ms += 41;
    pin.SetLevel(300);
    EXPECT_EQ(pin.PinText(), "30");
    // With an interval of 1 the next level shows although the clock has not moved at all.
    settings.IntervalGraphics = 1; // every change
    pin.SetLevel(400);
    EXPECT_EQ(pin.PinText(), "40");
    fw::SetClockSource(nullptr);
}

} // namespace
