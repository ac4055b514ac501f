/*
 * Checks how requests made by modules through the host functions are stored and later carried out
 * by the tick service. The functions write into the request state that is active, and a service
 * makes its own state active while it exists. ProcessTick runs a pass, serves a scene advance and
 * arms the load timer if a program switch or a desktop is waiting; LoadTimerFired then carries out
 * one of the two. Fakes stand in for the timer, scenes and programs, so the tests fire the timer
 * by hand and can look at the state between the steps.
 */
#include "engine/app/tick.h"

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/module/requests.h"
#include "platform/files.h"
#include "../common/temp_folder.h"

namespace fw {
namespace {

// Records the intervals and starts nothing, so a load happens only when a test calls
// LoadTimerFired.
struct FakeLoadTimer : ILoadTimer {
    std::vector<int> arms;
    // Optional; the order test points it and the one in FakeScenes at the same list, so that steps
    // of both fakes appear in sequence.
    std::vector<std::string>* log = nullptr;
    void Arm(int intervalMs) override {
        arms.push_back(intervalMs);
        // The fade time is logged as it stands at this moment, which shows that arming comes
        // before the new fade time is taken over.
        if (log)
            log->push_back("arm " + std::to_string(intervalMs) +
                           " fade=" + std::to_string(ActiveRequests()->RequestedFadeTime));
    }
};

struct FakeScenes : ISceneService {
    // Advancing does not reset this, so a test that wants a single due advance has to set it back
    // to false.
    bool due = false;
    std::vector<std::string>* log = nullptr;
    std::vector<int> advanceFadeTimes; // RequestedFadeTime seen by each advance
    bool AdvanceDue() override {
        if (log) log->push_back("due");
        return due;
    }
    void AdvanceScene() override {
        // Read from the active state, as a real scene service might see it. It is dereferenced
        // unchecked, so a service must exist when this runs.
        const THostRequests& r = *ActiveRequests();
        advanceFadeTimes.push_back(r.RequestedFadeTime);
        if (log)
            log->push_back("advance fade=" + std::to_string(r.RequestedFadeTime) +
                           " request=" + std::to_string(r.SceneAdvanceRequest));
    }
};

// Opening a program also makes it the current one, so a later relative switch counts from there.
struct FakePrograms : IProgramService {
    int count = 3;
    int current = 0;
    bool disabled = false;
    std::vector<int> opened;
    int ProgramCount() override { return count; }
    int CurrentProgram() override { return current; }
    bool SwitchingDisabled() override { return disabled; }
    void OpenProgram(int index) override {
        opened.push_back(index);
        current = index;
    }
};

struct TickService : ::testing::Test {
    // Read through the lambda whenever the service needs it, so a test can change it between
    // ticks.
    int interval = 10;
    // Stands for the work of the modules during a pass. It may be empty; the lambda below tests
    // for that because calling an empty std::function throws.
    std::function<void()> onPass;
    std::vector<std::string> opened;
    FakeLoadTimer timer;
    FakeScenes scenes;
    FakePrograms programs;
    // Declared after the members it refers to, so that it is built after them and destroyed before
    // them.
    TTickService service{[this] { if (onPass) onPass(); }, [this] { return interval; }, timer,
                         [this](const std::string& file) { opened.push_back(file); }};
    // The same state the Host functions write to while this service is active, so tests can set up
    // and inspect requests directly.
    THostRequests& r = service.Requests();

    void SetUp() override {
        service.SetSceneService(&scenes);
        service.SetProgramService(&programs);
    }

    // A desktop file that exists for the length of the test.
    std::string MakeDesktopFile(const std::string& name) {
        std::string path = folder / name;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the service looks for it.
        std::ofstream(path) << "desktop\r\n";
        return path;
    }
    fwtest::TempFolder folder{"fw-tick-"};
};

TEST_F(TickService, ProcessTickRunsItsStepsInOrder) {
    std::vector<std::string> log;
    scenes.log = &log;
    timer.log = &log;
    scenes.due = true;
    r.FadeTimeRequest = 77; // left over from the last pass
    // A fade time taken over from an earlier tick; the advance below must still use it.
    r.RequestedFadeTime = 200;
    interval = 25;
    onPass = [&] {
        log.push_back("pass fade=" + std::to_string(r.FadeTimeRequest));
        // Kept apart as the request of this pass until the tick ends, so that it cannot affect an
        // advance in the same tick.
        HostSetFadeTime(500);
        // Something has to be pending or the timer would not be armed. The file need not exist,
        // since arming does not depend on it.
        HostLoadDesktop("next.fwd");
    };
    service.ProcessTick();
    // The 77 is gone before the pass starts, and the advance sees 200 with its request flag
    // already cleared. The timer is armed while 200 still stands; the 500 asked for in the pass
    // replaces it last.
    EXPECT_EQ(log, (std::vector<std::string>{"pass fade=-1", "due", "advance fade=200 request=0",
                                             "arm 25 fade=200"}));
    EXPECT_EQ(r.RequestedFadeTime, 500);
    EXPECT_FALSE(r.SceneAdvanceRequest);
}

TEST_F(TickService, SceneAdvancesComeFromModulesOrTheDueTimeAndDeclinedOnesAreDropped) {
    // A module's request and the due time are two reasons for the same advance, so both together
    // still give one. Without a scene service the request is dropped instead of waiting for one.
    struct Case { bool moduleAsks; bool due; bool withScenes; int advances; };
    const Case cases[] = {
        {false, false, true, 0},
        {true, false, true, 1},
        {false, true, true, 1},
        {true, true, true, 1},  // one advance, not two
        {true, false, false, 0},
    };
    for (const Case& c : cases) {
        FakeScenes s;
        s.due = c.due;
        // The service keeps this pointer, and s lives for one round. The next round sets a new one
        // before it ticks, and the last case sets null.
        service.SetSceneService(c.withScenes ? &s : nullptr);
        onPass = [&] { if (c.moduleAsks) HostNextScene(); };
        service.ProcessTick();
        EXPECT_EQ(s.advanceFadeTimes.size(), static_cast<size_t>(c.advances))
            << c.moduleAsks << c.due << c.withScenes;
        EXPECT_FALSE(r.SceneAdvanceRequest);
        // The scene manager may have declined: the next tick does not ask again.
        s.due = false;
        onPass = nullptr;
        service.ProcessTick();
        EXPECT_EQ(s.advanceFadeTimes.size(), static_cast<size_t>(c.advances));
    }
}

TEST_F(TickService, AFadeTimeAskedForDuringOnePassHoldsUntilTheEndOfTheNextTickWithoutOne) {
    onPass = [] { HostSetFadeTime(500); };
    service.ProcessTick();
    EXPECT_EQ(r.RequestedFadeTime, 500);

    // The following tick advances with 500, then forgets it.
    onPass = [] { HostNextScene(); };
    // This pass asks for no fade time, so the 500 serves its advance and is then replaced by -1,
    // which stands for none.
    service.ProcessTick();
    EXPECT_EQ(scenes.advanceFadeTimes, std::vector<int>{500});
    EXPECT_EQ(r.RequestedFadeTime, -1);

    onPass = nullptr;
    scenes.due = true;
    service.ProcessTick();
    EXPECT_EQ(scenes.advanceFadeTimes, (std::vector<int>{500, -1}));
    scenes.due = false;

    // The last value of a pass wins; an advance in the same pass uses the old one.
    onPass = [] {
        HostSetFadeTime(100);
        HostSetFadeTime(300);
        // The advance is asked for after 300, yet it uses the -1 left by the tick before; 300 is
        // for the next tick.
        HostNextScene();
    };
    service.ProcessTick();
    EXPECT_EQ(scenes.advanceFadeTimes, (std::vector<int>{500, -1, -1}));
    EXPECT_EQ(r.RequestedFadeTime, 300);
}

TEST_F(TickService, AProgramSwitchIsServedBeforeADesktopAskedForInTheSamePass) {
    const std::string file = MakeDesktopFile("same_pass.fwd");
    programs.current = 1;
    onPass = [&] {
        HostNextProgram();
        HostLoadDesktop(file.c_str());
    };
    service.ProcessTick();
    // Two requests are waiting, but the timer is armed once per tick.
    EXPECT_EQ(timer.arms, std::vector<int>{10});

    // One firing does one job. The switch goes from program 1 to 2, and the desktop keeps waiting.
    service.LoadTimerFired();
    EXPECT_EQ(programs.opened, std::vector<int>{2});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(r.PendingDesktopFile, file);

    // The desktop is still pending, so the next tick arms the timer again.
    onPass = nullptr;
    // A different interval tells the second arming apart from the first.
    interval = 40;
    service.ProcessTick();
    EXPECT_EQ(timer.arms, (std::vector<int>{10, 40}));
    service.LoadTimerFired();
    EXPECT_EQ(opened, std::vector<std::string>{file});
    EXPECT_EQ(programs.opened, std::vector<int>{2});
    EXPECT_EQ(r.PendingDesktopFile, "");

    // With both requests served there is nothing left to arm the timer for.
    service.ProcessTick();
    EXPECT_EQ(timer.arms.size(), 2u);
}

TEST_F(TickService, ProgramTargetsWrapAroundTheProgramCount) {
    // A nonzero absolute makes the value an index, otherwise it is a step from current. Both wrap
    // around count, also below zero: from 1 with step -7 the sum is -6, which is 0 among 3
    // programs, and index -1 is the last one, 2. The % operator alone would give negative results
    // here.
    struct Case { int count; int current; int32_t value; uint8_t absolute; int expected; };
    const Case cases[] = {
        {3, 0, -1, 0, 2},
        {3, 2, 7, 1, 1},
        {4, 0, -1, 0, 3},
        {4, 0, 9, 1, 1},
        {3, 2, 1, 0, 0},   // the step of NextProgram past the last
        {3, 1, -7, 0, 0},  // several turns
        {3, 0, -1, 1, 2},  // a negative index
        {1, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        programs.count = c.count;
        // Set anew for each case, because the fake moves current when a program is opened.
        programs.current = c.current;
        programs.opened.clear();
        HostSelectProgram(c.value, c.absolute);
        // Fired without a tick before it; the request alone is enough.
        service.LoadTimerFired();
        EXPECT_EQ(programs.opened, std::vector<int>{c.expected})
            << c.count << " " << c.current << " " << c.value << " " << int(c.absolute);
        EXPECT_FALSE(r.ProgramSwitchRequest);
    }
}

TEST_F(TickService, ASwitchThatCannotHappenIsDroppedAndTheDesktopStaysPending) {
    const std::string file = MakeDesktopFile("blocked.fwd");
    struct Case { const char* what; bool disabled; int count; bool withPrograms; };
    const Case cases[] = {
        {"switching disabled", true, 3, true},
        {"no programs", false, 0, true},
        {"no program manager yet", false, 3, false},
    };
    for (const Case& c : cases) {
        programs.disabled = c.disabled;
        programs.count = c.count;
        programs.opened.clear();
        service.SetProgramService(c.withPrograms ? &programs : nullptr);
        HostSelectProgram(1, 1);
        HostLoadDesktop(file.c_str());
        // The blocked switch uses up this firing: it is dropped, and the desktop is left for a
        // later one.
        service.LoadTimerFired();
        EXPECT_TRUE(programs.opened.empty()) << c.what;
        EXPECT_FALSE(r.ProgramSwitchRequest) << c.what;
        EXPECT_TRUE(opened.empty()) << c.what;
        EXPECT_EQ(r.PendingDesktopFile, file) << c.what;
        // Clears what the case left behind, so the next one starts with nothing pending.
        r.PendingDesktopFile.clear();
    }
}

TEST_F(TickService, AMissingDesktopFileIsDroppedSilently) {
    HostLoadDesktop((folder / "no_such.fwd").c_str());
    // The tick arms the timer without looking for the file; that it is missing comes out when the
    // timer fires.
    service.ProcessTick();
    ASSERT_EQ(timer.arms.size(), 1u);
    service.LoadTimerFired();
    EXPECT_TRUE(opened.empty());
    // The name is forgotten, otherwise each following tick would arm the timer for it again.
    EXPECT_EQ(r.PendingDesktopFile, "");
    service.ProcessTick();
    EXPECT_EQ(timer.arms.size(), 1u);

    // A firing with nothing pending does nothing.
    service.LoadTimerFired();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(programs.opened.empty());
}

TEST_F(TickService, ALaterDesktopRequestReplacesTheEarlierOne) {
    const std::string first = MakeDesktopFile("first.fwd");
    const std::string second = MakeDesktopFile("second.fwd");
    onPass = [&] {
        HostLoadDesktop(first.c_str());
        HostLoadDesktop(second.c_str());
    };
    service.ProcessTick();
    service.LoadTimerFired();
    // There is room for one pending file, so the second request overwrites the first and a single
    // desktop is opened.
    EXPECT_EQ(opened, std::vector<std::string>{second});
}

TEST_F(TickService, ARelativeDesktopNameIsTakenFromTheProgramFolder) {
    // Named as the test's own folder is, so that two runs at once write two files.
    const std::string name = folder.Dir().filename().string() + ".fwd";
    const std::string full = ExecutableFolder() + name;
    std::ofstream(full) << "desktop\r\n";
    // The file lies outside the temporary folder, which will not clean it up. The destructor
    // removes it however the test ends, also when an exception leaves it early.
    struct Removed {
        std::string path;
        ~Removed() { std::remove(path.c_str()); }
    } removed{full};
    HostLoadDesktop(name.c_str());
    service.LoadTimerFired();
    // The service hands on the full path, not the bare name it was given.
    EXPECT_EQ(opened, std::vector<std::string>{full});
}

TEST(TickRequests, FillHostCallbacksOffersTheCallbacksThatRecordRequests) {
    FwSelectProgramFn slot = nullptr;
    THostCallbacks callbacks{};
    // The record holds the address of a variable, and the function pointer is to be written into
    // that variable.
    callbacks.SelectProgramSlot = &slot;
    TModuleRecord rec{};
    rec.HostCallbacks = &callbacks;
    FillHostCallbacks(rec);
    ASSERT_NE(rec.LoadDesktop, nullptr);
    EXPECT_EQ(callbacks.Filled, 1);
    ASSERT_NE(callbacks.NextScene, nullptr);
    ASSERT_NE(callbacks.NextProgram, nullptr);
    ASSERT_NE(callbacks.SetFadeTime, nullptr);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(callbacks.SelectProgramSlot, &slot); // the cell, not the record, is written

    THostRequests requests;
    // The active state is global and this one is local, so it is taken out again before the test
    // ends.
    SetActiveRequests(&requests);
    rec.LoadDesktop("a.fwd");
    callbacks.NextScene();
    callbacks.SetFadeTime(250);
    // A value of 5 with a nonzero second argument, meaning program index 5 and not a step.
    slot(5, 1);
    EXPECT_EQ(requests.PendingDesktopFile, "a.fwd");
    EXPECT_TRUE(requests.SceneAdvanceRequest);
    EXPECT_EQ(requests.FadeTimeRequest, 250);
    EXPECT_TRUE(requests.ProgramSwitchRequest);
    EXPECT_EQ(requests.ProgramSwitchValue, 5);
    EXPECT_TRUE(requests.ProgramSwitchAbsolute);
    // Replaces the switch asked for through slot; there is one pending switch, not a queue.
    callbacks.NextProgram(); // a step of 1, relative
    EXPECT_EQ(requests.ProgramSwitchValue, 1);
    EXPECT_FALSE(requests.ProgramSwitchAbsolute);

    // With no active state the callbacks touch nothing.
    SetActiveRequests(nullptr);
    rec.LoadDesktop("b.fwd");
    callbacks.SetFadeTime(1);
    // The earlier values must still be there, and the missing state must not be dereferenced.
    slot(9, 0);
    EXPECT_EQ(requests.PendingDesktopFile, "a.fwd");
    EXPECT_EQ(requests.FadeTimeRequest, 250);
    EXPECT_EQ(requests.ProgramSwitchValue, 1);
}

TEST(TickRequests, FillHostCallbacksHonoursMissingRecordAndSlot) {
    // Zeroed, so there is no callback table. LoadDesktop sits in the record itself and is filled
    // all the same.
    TModuleRecord bare{};
    FillHostCallbacks(bare);
    EXPECT_NE(bare.LoadDesktop, nullptr);
    EXPECT_EQ(bare.HostCallbacks, nullptr);

    // The table is there but names no variable for the select function; that one is skipped and
    // the table still counts as filled.
    THostCallbacks noSlot{};
    TModuleRecord rec{};
    rec.HostCallbacks = &noSlot;
    FillHostCallbacks(rec);
    EXPECT_EQ(noSlot.Filled, 1);
    EXPECT_EQ(noSlot.SelectProgramSlot, nullptr);
}

TEST(TickRequests, TheServiceIsTheActiveRequestStateWhileItExists) {
    FakeLoadTimer timer;
    {
        // The empty functions are fine here because no tick runs and no timer fires.
        TTickService service({}, [] { return 10; }, timer, {});
        EXPECT_EQ(ActiveRequests(), &service.Requests());
    }
    // The service takes its state out when it is destroyed; otherwise a later host call would
    // write into memory that is gone.
    EXPECT_EQ(ActiveRequests(), nullptr);
}

} // namespace
} // namespace fw
