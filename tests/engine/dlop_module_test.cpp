// DLOP modules: what a DLOP is called with at creation, while levels change, from the settings
// button and at destruction, read from the test DLOP's call log.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "dlop_fixture.h"
#include "engine/core/errors.h"
#include "engine/desktop/sent_universes.h"

namespace fwtest {
namespace {

TEST_F(DlopTest, CreationCallsInOrderAndMakesOneInputPerChannelUpToThePins) {
    struct Case {
        const char* channels; // the sidecar's text; null: none (4 channels)
        int pins;
        int zeros; // channels told level 0 at creation
    } cases[] = {
        {nullptr, 4, 4}, {"260", 4, 4}, {"512", 0, 0}, {"0", 0, 0}, {"64", 64, 64}, {"70", 64, 70}, {"255", 64, 255},
    };
    Install("out.dll");
    Discover();
    ExtensionLog log(DlopPath("out.dll"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels ? c.channels : "default");
        if (c.channels) SetChannels("out.dll", c.channels);
        log.Reset();
        fw::TModule& m = Place("out.dll");
        EXPECT_EQ(log.Lines(), CreationCalls(c.zeros));
        EXPECT_EQ(m.Kind(), fw::ekDLOP);
        EXPECT_EQ(m.Name(), "Test DLOP");
        EXPECT_EQ(m.GetTitle(), "Test DLOP");
        EXPECT_TRUE(m.HasSettings());
        EXPECT_EQ(m.OutputCount(), 0);
        ASSERT_EQ(m.InputCount(), c.pins);
        if (c.pins > 0) {
            EXPECT_EQ(m.Input(1).Hint(), "DLOP input 1 status");
            EXPECT_EQ(m.Input(c.pins).Hint(), "DLOP input " + std::to_string(c.pins) + " status");
        }
        EXPECT_EQ(m.Rec()->Width, -1);
        EXPECT_EQ(m.Rec()->HostCallbacks, nullptr);
        EXPECT_EQ(m.SaveSettings(), "");
        desktop->DestroyModule(m);
    }
}

// One channel fed from a source, pass by pass.
TEST_F(DlopTest, OnlyChangedLevelsAreSentAndLevelsAreShiftedAsDlopsExpect) {
    struct Step {
        int low, high; // half the samples at low, half at high
        const char* sent; // the line the pass gives, or null for none
    } steps[] = {
        {0, 0, nullptr},            // level 0, as every channel starts
        {19, 19, nullptr},          // still level 0
        {20, 20, "datain 1 2"},     // level 1 goes one up
        {20, 20, nullptr},          // the same level again
        {0, 80, "datain 1 3"},      // the average counts: 40 is level 2
        {0, 0, "datain 1 0"},       // level 0 is sent as 0
        {5080, 5080, "datain 1 255"}, // level 254
        {5100, 5100, "datain 1 1"}, // level 255 is sent as 1
        {5119, 5119, nullptr},      // still level 255
        {0, 0, "datain 1 0"},
        {65535, 65535, "datain 1 1"}, // above the range: level 255, not beyond
    };
    Install("out.dll");
    Discover();
    const Step* now = steps;
    fw::TModule& source = AddSource(1, [&](int, FwValue* values) {
        std::fill(values, values + FW_VALUE_COUNT / 2, static_cast<FwValue>(now->low));
        std::fill(values + FW_VALUE_COUNT / 2, values + FW_VALUE_COUNT, static_cast<FwValue>(now->high));
    });
    ExtensionLog log(DlopPath("out.dll"));
    fw::TModule& dlop = Place("out.dll");
    source.Output(1).Connect(&dlop, 1);
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.low) + "/" + std::to_string(step.high));
        now = &step;
        log.Reset();
        desktop->Process();
        EXPECT_EQ(log.Lines(), step.sent ? Lines{step.sent} : Lines{});
    }
}

TEST_F(DlopTest, ChannelsOfOnePassAreSentInTheOrderTheValuesArrive) {
    Install("out.dll");
    Discover();
    int level = 400;
    fw::TModule& source = AddSource(2, [&](int output, FwValue* values) {
        std::fill(values, values + FW_VALUE_COUNT, static_cast<FwValue>(output == 1 ? level : 2 * level));
    });
    ExtensionLog log(DlopPath("out.dll"));
    fw::TModule& dlop = Place("out.dll");
    source.Output(1).Connect(&dlop, 3);
    source.Output(2).Connect(&dlop, 1);
    log.Reset();
    desktop->Process();
    EXPECT_EQ(log.Lines(), (Lines{"datain 3 21", "datain 1 41"}));
    level = 1000;
    log.Reset();
    desktop->Process();
    EXPECT_EQ(log.Lines(), (Lines{"datain 3 51", "datain 1 101"}));
}

// The grand master scales what goes out and a blackout sends 0; a change of either is sent at
// the next pass even when the levels stay.
TEST_F(DlopTest, TheMasterAndTheBlackoutApplyToWhatIsSent) {
    Install("out.dll");
    Discover();
    fw::TModule& source = AddSource(1, [](int, FwValue* values) { std::fill(values, values + FW_VALUE_COUNT, 5100); });
    ExtensionLog log(DlopPath("out.dll"));
    fw::TModule& dlop = Place("out.dll");
    source.Output(1).Connect(&dlop, 1);
    struct Step {
        int master;
        bool blackout;
        Lines sent;
    } steps[] = {
        {100, false, {"datain 1 1"}},   // full: 255, sent as 1
        {100, false, {}},               // nothing changed
        {50, false, {"datain 1 129"}},  // 128
        {50, true, {"datain 1 0"}},
        {0, false, {}},                 // master at 0 is dark too
        {100, false, {"datain 1 1"}},
    };
    for (const Step& step : steps) {
        settings.Master = step.master;
        settings.Blackout = step.blackout;
        log.Reset();
        desktop->Process();
        EXPECT_EQ(log.Lines(), step.sent) << step.master << (step.blackout ? " blackout" : "");
    }
    EXPECT_EQ(source.Output(1).Level(), 5100) << "the pins keep what the show makes";
}

// The monitor sees a DLOP as a universe of its own: the levels as handed over (master applied),
// its pins as the run it feeds; one without channels sends nothing.
TEST_F(DlopTest, TheMonitorSeesWhatTheDlopWasHanded) {
    Install("out.dll");
    Install("none.dll");
    SetChannels("none.dll", "0");
    Discover();
    fw::TModule& source = AddSource(1, [](int, FwValue* values) { std::fill(values, values + FW_VALUE_COUNT, 5100); });
    fw::TModule& dlop = Place("out.dll");
    Place("none.dll");
    source.Output(1).Connect(&dlop, 3);
    settings.Master = 50;
    desktop->Process();
    const std::vector<fw::TSentUniverse> sent = fw::CollectSentUniverses(*desktop);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Name, "DLOP Test DLOP");
    EXPECT_EQ(sent[0].Feeds, (std::vector<fw::TChannelFeed>{{1, 4, "Test DLOP (id " + dlop.Id() + ")"}}));
    std::array<uint8_t, FW_UNIVERSE_SIZE> want{};
    want[2] = 128;
    EXPECT_EQ(sent[0].Levels, want);
}

TEST_F(DlopTest, TheSettingsButtonShowsTheAboutWindowOfALoadedDlopWithChannels) {
    Install("out.dll");
    Install("plain.dll", {"DLO_about", "DLO_init", "DLO_done"});
    Install("none.dll");
    SetChannels("none.dll", "0");
    Discover();
    struct Case {
        const char* file;
        Lines shown; // what a click on the settings button gives
    } cases[] = {{"out.dll", {"about"}}, {"plain.dll", {}}, {"none.dll", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ExtensionLog log(DlopPath(c.file));
        fw::TModule& m = Place(c.file);
        ASSERT_TRUE(m.HasSettings());
        log.Reset();
        m.Ops().show(m.Rec(), nullptr);
        m.Ops().hide(m.Rec());
        m.OpenSettings("anything");
        EXPECT_EQ(log.Lines(), c.shown);
    }
}

TEST_F(DlopTest, DestroyingTellsDoneAndFreesTheLibraryAlsoWithoutChannels) {
    Install("out.dll");
    Install("none.dll");
    SetChannels("none.dll", "0");
    Install("plain.dll", {"DLO_about", "DLO_init", "DLO_done"});
    Discover();
    struct Case {
        const char* file;
        Lines created, destroyed;
    } cases[] = {
        {"out.dll", CreationCalls(4), {"done"}},
        {"none.dll", CreationCalls(0), {"done"}},
        {"plain.dll", {"getname", "getnch", "datain 1 0", "datain 2 0", "datain 3 0", "datain 4 0"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = DlopPath(c.file);
        {
            ExtensionLog log(path);
            fw::TModule& m = Place(c.file);
            EXPECT_EQ(log.Lines(), c.created);
            log.Reset();
            desktop->DestroyModule(m);
            EXPECT_EQ(log.Lines(), c.destroyed);
        }
        EXPECT_FALSE(IsLoaded(path)); // the module let go of it: the log's handle was the last
    }
}

TEST_F(DlopTest, AnUnusableLibraryGivesANotLoadedModuleThatNeverCallsIt) {
    Install("nogetnch.dll", {"DLO_getnch"});
    Install("nodatain.dll", {"DLO_datain"});
    Install("broken.dll");
    Discover();
    std::ofstream(DlopPath("broken.dll"), std::ios::binary) << "no longer a library"; // after discovery
    for (const char* file : {"nogetnch.dll", "nodatain.dll", "broken.dll"}) {
        SCOPED_TRACE(file);
        const std::string path = DlopPath(file);
        const bool loads = std::string(file) != "broken.dll";
        auto log = loads ? std::make_unique<ExtensionLog>(path) : nullptr;
        fw::TModule& m = Place(file);
        EXPECT_EQ(m.Kind(), fw::ekDLOP);
        EXPECT_EQ(m.Name(), "DLOP not loaded");
        EXPECT_EQ(m.GetTitle(), "DLOP not loaded");
        EXPECT_FALSE(m.HasSettings());
        EXPECT_EQ(m.InputCount(), 0);
        EXPECT_EQ(m.OutputCount(), 0);
        EXPECT_EQ(m.SaveSettings(), "");
        if (log) {
            EXPECT_EQ(log->Lines(), Lines{}); // not even DLO_init
            log.reset();
            EXPECT_FALSE(IsLoaded(path)); // freed at creation, while the module lives on
        }
        desktop->DestroyModule(m);
    }
}

TEST_F(DlopTest, OneModuleOfADlopPerDesktopEachDesktopWithItsOwn) {
    Install("out.dll");
    Discover();
    const std::string path = DlopPath("out.dll");
    {
        ExtensionLog log(path);
        fw::TModule& first = Place("out.dll");
        EXPECT_EQ(ErrorOf([&] { Place("out.dll"); }), "This desktop already contains a DLOP of type \"out.dll\".\r\n"
                           "It is not possible to add multiple DLOPs of the same type to a desktop.");
        EXPECT_EQ(desktop->Modules().size(), 1u);

        // A second desktop (a component's, say) has one of its own on the same copy.
        std::unique_ptr<fw::TDesktop> other = NewDesktop();
        log.Reset();
        Place("out.dll", other.get());
        EXPECT_EQ(log.Lines(), CreationCalls(4));
        AddSource(1, [](int, FwValue* values) { std::fill(values, values + FW_VALUE_COUNT, FwValue{100}); });
        desktop->Modules().back()->Output(1).Connect(&first, 2);

        log.Reset();
        other.reset();
        desktop->Process(); // the first module still drives the library
        EXPECT_EQ(log.Lines(), (Lines{"done", "datain 2 6"}));
    }
    EXPECT_TRUE(IsLoaded(path));
    desktop.reset();
    EXPECT_FALSE(IsLoaded(path));
}

} // namespace
} // namespace fwtest
