/*
 * Checks how the scene manager stores module states as scenes, recalls them with a fade time,
 * advances through them by the clock, and reads and writes them as program files. The fixture puts
 * a hand-set clock, scripted answers to questions and a log of module calls around a real desktop,
 * so tests set the time, act, and then read the scenes or the logged openscene calls. Tests of
 * automatic advance mostly go through a tick service that drives the same manager. The parser and
 * the formatter of program files are also tested alone, without a desktop.
 */
#include "manual_clock.h"
#include "platform/files.h"
#include "engine/scenes/scenes.h"

#include <filesystem>
#include <fstream>
#include <functional>

#include "desktop_fixture.h"
#include "scripted_questions.h"
#include "../common/temp_folder.h"
#include "engine/core/errors.h"
#include "engine/module/requests.h"
#include "engine/app/tick.h"
#include "engine/core/time.h"
#include "engine/scenes/program_files.h"
#include "platform/clock.h"

namespace fw {
namespace {

using fwtest::ManualClock;


// Arm does nothing, so the tick service gets the timer it needs while the tests alone decide when
// a tick happens.
struct NoLoadTimer final : ILoadTimer {
    void Arm(int) override {}
};

class SceneManagerTest : public fwtest::DesktopTest {
protected:
    // The manual clock goes in before the base class sets up the desktop, so that nothing is timed
    // by the real clock. The scene manager comes last because it is built on the finished desktop.
    void SetUp() override {
        SetClockSource(&clock);
        QueryClockFrequency();
        DesktopTest::SetUp();
        scenes = std::make_unique<TSceneManager>(*desktop, programs);
        scenes->SetQuestions(&questions);
        scenes->SetRequests(&requests);
    }
    // Goes in reverse: the scene manager refers to the desktop and must go first, and the clock
    // source is taken out only when nothing that uses it is left, before the clock member itself
    // is destroyed.
    void TearDown() override {
        scenes.reset();
        desktop.reset();
        SetClockSource(nullptr);
    }

    // A module that takes part in scenes, marked for the next store.
    TModule& SceneModule(const std::string& tag, int level) {
        // The tag is the name under which the module shows up in the log, as in "A: openscene
        // level=5 fade=700 0". The data stored in a scene is only the level part.
        TModule& m = Add("p_testscene.dll", ("level=" + std::to_string(level) + ",tag=" + tag).c_str());
        m.SetUsedForScene(true);
        return m;
    }
    // The openscene calls since the last reset.
    std::vector<std::string> Recalls() const {
        std::vector<std::string> recalls;
        for (const std::string& line : log.Lines())
            if (line.find("openscene") != std::string::npos) recalls.push_back(line);
        return recalls;
    }
    // A tick service whose pass is the desktop's and whose scenes are ours.
    std::unique_ptr<TTickService> Ticks() {
        auto ticks = std::make_unique<TTickService>([this] { desktop->Process(); }, [] { return 10; }, loadTimer,
                                                    [](const std::string&) {});
        ticks->SetSceneService(scenes.get());
        // From here on the manager listens to the service's requests, so values set in the
        // fixture's own requests member no longer reach it.
        scenes->SetRequests(&ticks->Requests());
        return ticks;
    }

    ManualClock clock;
    NoLoadTimer loadTimer;
    fwtest::ScriptedQuestions questions;
    THostRequests requests;
    TProgramState programs;
    std::unique_ptr<TSceneManager> scenes;
    fwtest::ExtensionLog log{ModulePath("p_testscene.dll")};
    fwtest::TempFolder dir{"fw-scenes-"};
};

TEST_F(SceneManagerTest, RecallFadesEachStoredModuleByTheRulesAndClearsTheOthers) {
    TModule& a = SceneModule("A", 5);
    TModule& b = SceneModule("B", 6);
    // An excluded module is always recalled with fade 0, which is why B's expected line is the
    // same in each case below.
    b.ExcludeFromFadeTime = true;
    TModule& c = SceneModule("C", 7);
    c.SetUsedForScene(false); // not stored
    Add("in_testsource.dll");   // takes no part in scenes
    // Set before Add, because a new scene takes its fade time from the box.
    scenes->Fade().Set(700);
    scenes->Add();
    ASSERT_EQ(scenes->Scenes()[0].ModuleIds, (std::vector<std::string>{a.Id(), b.Id()}));
    EXPECT_EQ(scenes->Scenes()[0].SceneData, (std::vector<std::string>{"level=5", "level=6"}));
    EXPECT_EQ(scenes->Scenes()[0].FadeTime, 700);

    struct Case {
        const char* name;
        bool override;
        int box;       // before the recall
        int requested; // RequestedFadeTime
        int fade;      // the fade box after it, and what A gets
    };
    // Without an override a module's request beats the scene's own 700, and -1 means that there is
    // none, so 0 counts as a request. A request of 40000 is cut to 32767, the most the box holds.
    // With the override the box keeps its 300 whatever is asked.
    const Case cases[] = {
        {"the scene's own fade time", false, 0, -1, 700},
        {"a module's request", false, 0, 500, 500},
        {"a request of 0 is a request", false, 300, 0, 0},
        {"a request beyond the fade box", false, 0, 40000, 32767},
        {"override keeps the box", true, 300, 500, 300},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        scenes->Fade().Override = k.override;
        scenes->Fade().Set(k.box);
        requests.RequestedFadeTime = k.requested;
        // Marked again in each round, since the recall before has cleared the mark and there would
        // be nothing left to clear.
        c.SetUsedForScene(true);
        log.Reset();
        scenes->Select(0);
        scenes->Recall();
        EXPECT_EQ(scenes->Fade().Value(), k.fade);
        EXPECT_EQ(scenes->RecallFade(), k.fade);
        EXPECT_EQ(Recalls(), (std::vector<std::string>{"A: openscene level=5 fade=" + std::to_string(k.fade) + " 0",
                                                       "B: openscene level=6 fade=0 0"}));
        EXPECT_TRUE(a.IsUsedForScene());
        EXPECT_FALSE(c.IsUsedForScene()); // cleared, and its state left alone
        EXPECT_EQ(scenes->CurrentScene(), 0);
    }
}

TEST_F(SceneManagerTest, ScenesAdvanceWhenTheirTimeHasRunOutAndWrapToTheFirst) {
    auto ticks = Ticks();
    SceneModule("A", 1);
    for (int i = 0; i < 3; ++i) scenes->Add();
    scenes->Select(0);
    // ApplyProperties sets the advance time of the selected scene, hence the Select before each
    // call.
    scenes->ApplyProperties(1000);
    scenes->Select(1);
    scenes->ApplyProperties(0);
    scenes->Select(2);
    scenes->ApplyProperties(20);
    clock.ms = 1000;
    scenes->Select(0);
    scenes->Recall();

    struct Step {
        int64_t ms;
        int current;
    };
    // Each recall waits for the next tick before it counts. Scene 0 is recalled at 1000, starts at
    // 1010 and is due at 2010. Scene 2 is recalled at 2020, starts its 20 ms at 2030 and is due at
    // 2050.
    const Step steps[] = {
        {1010, 0}, // the countdown starts at the first tick after the recall
        {1500, 0},
        {2009, 0}, // 999 ms since that tick
        {2010, 1}, // 1000 ms
        {2020, 1}, // advance time 0: counts from here
        {2020, 2}, // and is due at the next tick, even without time passing
        {2030, 2},
        {2049, 2},
        {2050, 0}, // after the last scene, the first
    };
    for (const Step& s : steps) {
        clock.ms = s.ms;
        ticks->ProcessTick();
        EXPECT_EQ(scenes->CurrentScene(), s.current) << "at " << s.ms;
        EXPECT_EQ(scenes->Selected(), s.current) << "at " << s.ms;
    }
}

TEST_F(SceneManagerTest, ACountdownFiresOncePerRecallEvenWhenItEndsExactlyOnZero) {
    SceneModule("A", 1);
    scenes->Add();
    // Add leaves the new scene selected, so no Select is needed here.
    scenes->ApplyProperties(1000);
    scenes->Recall();
    clock.ms += 10;
    // The first question after a recall only starts the countdown and answers false, so the 1000
    // ms run from here and the next step lands exactly on zero.
    EXPECT_FALSE(scenes->AdvanceDue());
    clock.ms += 1000;
    EXPECT_TRUE(scenes->AdvanceDue());
    for (int i = 0; i < 3; ++i) {
        // Moves on by 0, 500 and 1000 ms; a countdown that restarted itself would be due again at
        // one of these.
        clock.ms += i * 500; // also no time at all
        EXPECT_FALSE(scenes->AdvanceDue()) << i;
    }
    scenes->Recall(); // a new recall counts again
    EXPECT_FALSE(scenes->AdvanceDue());
    clock.ms += 1000;
    EXPECT_TRUE(scenes->AdvanceDue());
}

TEST_F(SceneManagerTest, RefusedAdvancesAreDroppedForTheRestOfTheRecall) {
    auto ticks = Ticks();
    SceneModule("A", 1);
    scenes->Add();
    scenes->Add();
    scenes->Select(0);
    scenes->ApplyProperties(1000);

    // A fade of 5000 ms still runs when the advance is due after 1000 ms.
    settings.AlwaysFinishFades = true;
    // The override makes the recall use the 5000 ms in the box instead of the scene's own fade
    // time.
    scenes->Fade().Override = true;
    scenes->Fade().Set(5000);
    scenes->Recall();
    // The first step starts the countdown and the second makes it due while the fade still runs,
    // so it is refused. After the third step the fade is over at 6010 ms, yet the scene stays: the
    // refused advance is not kept for later.
    for (int64_t step : {10, 1000, 5000, 1000}) {
        clock.ms += step;
        ticks->ProcessTick();
        EXPECT_EQ(scenes->CurrentScene(), 0) << "after " << step;
    }

    // "Do not switch scenes automatically" refuses the countdown and module requests alike.
    settings.AlwaysFinishFades = false;
    scenes->NoAutoSwitch = true;
    scenes->Recall();
    // This module asks for a scene change, so during the loop both its request and the countdown
    // run into NoAutoSwitch. With that off, the next tick switches although no time has passed.
    TModule& asker = Add("in_testhost.dll", "scene");
    for (int64_t step : {10, 1000, 10}) {
        clock.ms += step;
        ticks->ProcessTick();
        EXPECT_EQ(scenes->CurrentScene(), 0) << "after " << step;
    }
    scenes->NoAutoSwitch = false;
    ticks->ProcessTick(); // the module still asks
    EXPECT_EQ(scenes->CurrentScene(), 1);
    desktop->DestroyModule(asker);
}

// One scene as "name/fade/advance[id=data ...]".
std::string Describe(const TProgramContent& p) {
    std::string text = p.Header.Name + "|" + std::to_string(p.Header.FadeTime);
    for (const TScene& s : p.Scenes) {
        text += " " + s.Name + "/" + std::to_string(s.FadeTime) + "/" + std::to_string(s.AdvanceTime) + "[";
        // Ids and data belong together by index, so both vectors must have the same length.
        for (size_t k = 0; k < s.ModuleIds.size(); ++k) text += (k ? " " : "") + s.ModuleIds[k] + "=" + s.SceneData[k];
        text += "]";
    }
    return text;
}

TEST(ProgramFileReader, ReadsEveryShapeOfFileWithoutLooping) {
    struct Case {
        const char* name;
        const char* text;
        const char* scenes;
    };
    // A blank line ends a scene, and the next line that isn't blank is a header. A fade time that
    // is missing, unreadable or too large for an int reads as 0 and such an advance time as -1,
    // but a fade of -5 is kept. Entries split at the first bar only: "1|a|b||" is module 1 with
    // the data "a|b||". In "1|d\n\rB" the LF ends the entry and the lone CR makes the blank line.
    const Case cases[] = {
        {"as written", "P|250\r\nA|1|2\r\n1|x\r\n\r\nB|3|-1\r\n\r\n", "P|250 A/1/2[1=x] B/3/-1[]"},
        {"a header as the last line", "P|0\r\nA|1|2\r\n1|x\r\n\r\nLast|5|7", "P|0 A/1/2[1=x] Last/5/7[]"},
        {"a header with entries but no terminator", "P|0\r\nA|1|2\r\n1|x", "P|0 A/1/2[1=x]"},
        {"a stray last line", "P|0\r\nA|1|2\r\n\r\nstray", "P|0 A/1/2[] stray/0/-1[]"},
        {"numbers that cannot be read", "P|x\r\nA|abc|\r\n\r\nB|9\r\n\r\nC|+4|-20x\r\n", "P|0 A/0/-1[] B/9/-1[] C/4/-1[]"},
        {"out of range", "P|99999999999\r\nA|-5|2147483648\r\n", "P|0 A/-5/-1[]"},
        {"blank lines between scenes", "P|0\r\n\r\n\r\nA|1|2\r\n\r\n\r\nB|3|4\r\n", "P|0 A/1/2[] B/3/4[]"},
        {"lone LF or CR line ends", "P|0\nA|1|2\n1|d\n\rB|0|0\r", "P|0 A/1/2[1=d] B/0/0[]"},
        {"data holding |, an entry without any", "P|0\r\nA|0|0\r\n1|a|b||\r\n42\r\n", "P|0 A/0/0[1=a|b|| 42=]"},
        {"only the header", "Name only", "Name only|0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Describe(ParseProgram(fw::SplitLines(c.text))), c.scenes) << c.name;
}

TEST_F(SceneManagerTest, AProgramFileReadsBackAsItWasWritten) {
    TModule& a = SceneModule("A", 1);
    TModule& b = SceneModule("B", 2);
    std::string text = "Show|250\r\n"
                       "Intro|1000|5000\r\n" +
                       a.Id() + "|level=7|a|b\r\n" + b.Id() + "|\r\n"
                       "\r\n"
                       "Empty|0|-1\r\n"
                       "\r\n";
    // Drops what the log holds from adding the modules, so that Recalls shows only what the load
    // itself does.
    log.Reset();
    scenes->loadProgram(dir.Write("show.000", text));

    EXPECT_EQ(programs.CurrentProgramName, "Show");
    EXPECT_EQ(programs.Fade.Value(), 250);
    // Stops the test if the count is wrong, because the lines below index both scenes.
    ASSERT_EQ(scenes->Count(), 2);
    const TScene& intro = scenes->Scenes()[0];
    EXPECT_EQ(intro.Name, "Intro");
    EXPECT_EQ(intro.FadeTime, 1000);
    EXPECT_EQ(intro.AdvanceTime, 5000);
    EXPECT_EQ(intro.SceneData, (std::vector<std::string>{"level=7|a|b", ""}));
    EXPECT_EQ(scenes->Scenes()[1].Name, "Empty");
    EXPECT_TRUE(scenes->Scenes()[1].ModuleIds.empty());
    // The first scene is recalled with the program's fade time, its data whole.
    EXPECT_EQ(Recalls(), (std::vector<std::string>{"A: openscene level=7|a|b fade=250 0", "B: openscene  fade=250 0"}));
    EXPECT_EQ(scenes->Selected(), 0);

    std::string copy = dir / "copy.000";
    // The copy must match byte for byte, including the CRLF line ends, the bar after an entry
    // without data and the blank line after each scene.
    scenes->saveProgram(copy, programs.CurrentProgramName);
    EXPECT_EQ(fwtest::ReadText(copy), text);
}

TEST(ProgramFileWriter, KeepsOneLinePerEntryWhateverTheNamesAndDataHold) {
    TScene scene;
    scene.Name = "a|b\r\nc";
    scene.ModuleIds = {"1", "2"};
    scene.SceneData = {"x\r\ny", "p|q"};
    // In names a bar, a CR and an LF each become one space, so "a|b\r\nc" turns into "a b  c".
    // Data keeps its bars, since the reader splits an entry at the first one only, but loses its
    // line breaks. A scene that was never given times is written with 0 and -1.
    EXPECT_EQ(JoinLines(FormatProgram("P|Q", 5, {scene})), "P Q|5\r\na b  c|0|-1\r\n1|x  y\r\n2|p|q\r\n\r\n");
}

TEST_F(SceneManagerTest, LoadingSetsTheFadeBoxesUnlessTheyAreOverridden) {
    SceneModule("A", 1);
    // The file carries the real module's id, so the entry finds its module on loading. The scene's
    // own 900 differs from every expected fade, which shows that loading doesn't use it.
    std::string file = dir.Write("p.000", "P|400\r\nS|900|-1\r\n" + desktop->Modules()[0]->Id() + "|level=3\r\n\r\n");
    struct Case {
        const char* name;
        bool programOverride, sceneOverride;
        int programFade, sceneFade; // the boxes after loading; the scene is recalled with the second
    };
    // The boxes start at 100 for the program and 50 for the scenes, and the file brings 400. Each
    // box without an override takes the 400, independently of the other.
    const Case cases[] = {
        {"neither", false, false, 400, 400},
        {"the program's", true, false, 100, 100},
        {"the scene manager's", false, true, 400, 50},
        {"both", true, true, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programs.Fade.Override = c.programOverride;
        programs.Fade.Set(100);
        scenes->Fade().Override = c.sceneOverride;
        scenes->Fade().Set(50);
        log.Reset();
        scenes->loadProgram(file);
        EXPECT_EQ(programs.Fade.Value(), c.programFade);
        EXPECT_EQ(scenes->Fade().Value(), c.sceneFade);
        EXPECT_EQ(Recalls(), (std::vector<std::string>{"A: openscene level=3 fade=" + std::to_string(c.sceneFade) + " 0"}));
    }
}

TEST_F(SceneManagerTest, AProgramWithoutScenesClearsTheSceneMarksAndAnEmptyFileSaysSo) {
    TModule& a = SceneModule("A", 1);
    programs.CurrentProgramName = "Before";
    // A header without scenes is a valid program: its name is taken over and the marks are
    // cleared, with no message shown.
    scenes->loadProgram(dir.Write("none.000", "Bare|0\r\n"));
    EXPECT_FALSE(a.IsUsedForScene());
    EXPECT_EQ(programs.CurrentProgramName, "Bare");
    EXPECT_TRUE(questions.messages.empty());

    scenes->Add();
    a.SetUsedForScene(true);
    scenes->loadProgram(dir.Write("empty.000", ""));
    EXPECT_EQ(scenes->Count(), 0);
    EXPECT_EQ(scenes->Selected(), -1);
    EXPECT_FALSE(a.IsUsedForScene());
    EXPECT_EQ(questions.messages, (std::vector<std::string>{"Program file is empty!"}));

    scenes->Add();
    // The scene added just before is gone even though loading failed, so a caller that catches the
    // exception is left with an empty list.
    EXPECT_THROW(scenes->loadProgram(dir / "missing.000"), Exception);
    EXPECT_EQ(scenes->Count(), 0); // not the scenes of the program before
}

TEST_F(SceneManagerTest, ApplyingAModuleToAllScenesChangesOnlyTheScenesThatHoldIt) {
    TModule& a = SceneModule("A", 1);
    TModule& b = SceneModule("B", 2);
    scenes->Add(); // A and B
    a.SetUsedForScene(false);
    scenes->Add(); // B
    a.SetUsedForScene(true);
    b.SetUsedForScene(false);
    scenes->Add(); // A
    // Both modules change their live level after the scenes were stored, but only A is applied.
    // B's 43 must not turn up anywhere, and the second scene, which lacks A, must not gain it.
    a.OpenSettings("level=42,tag=A");
    b.OpenSettings("level=43,tag=B");
    scenes->ApplyModuleToAllScenes(a);
    const auto& s = scenes->Scenes();
    EXPECT_EQ(s[0].SceneData, (std::vector<std::string>{"level=42", "level=2"}));
    EXPECT_EQ(s[1].ModuleIds, (std::vector<std::string>{b.Id()}));
    EXPECT_EQ(s[1].SceneData, (std::vector<std::string>{"level=2"}));
    EXPECT_EQ(s[2].SceneData, (std::vector<std::string>{"level=42"}));
}

TEST_F(SceneManagerTest, MovesKeepTheRecalledSceneAndDeleteForgetsIt) {
    SceneModule("A", 1);
    for (int i = 0; i < 3; ++i) scenes->Add(); // the last one is recalled
    // Each Rename takes the next of these answers, so the scenes are named in order.
    questions.texts = {"One", "Two", "Three"};
    for (int i = 0; i < 3; ++i) {
        scenes->Select(i);
        scenes->Rename();
    }
    auto names = [&] {
        std::string text;
        for (const TScene& s : scenes->Scenes()) text += s.Name + " ";
        return text;
    };
    scenes->Select(2);
    EXPECT_FALSE(scenes->CanMoveDown());
    scenes->MoveDown(); // nothing below the last
    scenes->MoveUp();
    EXPECT_EQ(names(), "One Three Two ");
    EXPECT_EQ(scenes->Selected(), 1);
    EXPECT_EQ(scenes->CurrentScene(), 1);
    // The recalled scene "Three" is at index 1 now. Moving "One" down swaps the two, so the
    // current index has to follow "Three" to 0 although another scene was the one moved.
    scenes->Select(0);
    scenes->MoveDown(); // the neighbour of the recalled scene
    EXPECT_EQ(names(), "Three One Two ");
    EXPECT_EQ(scenes->CurrentScene(), 0);
    scenes->MoveUp();
    scenes->MoveUp(); // nothing above the first
    EXPECT_EQ(names(), "One Three Two ");

    scenes->Select(2); // not the recalled one
    scenes->Delete();
    EXPECT_EQ(names(), "One Three ");
    // Deleting clears both the selection and the current scene, even when the deleted scene was
    // not the recalled one.
    EXPECT_EQ(scenes->CurrentScene(), -1);
    EXPECT_EQ(scenes->Selected(), -1);
    EXPECT_FALSE(scenes->CanRecall());
    scenes->Delete();  // no selection: nothing
    scenes->AdvanceScene(); // from no selection: the first
    EXPECT_EQ(scenes->CurrentScene(), 0);
}

TEST_F(SceneManagerTest, ARenameKeepsTheLineStructureAndIsDroppedWhenTheScenesChangedMeanwhile) {
    scenes->Add();
    // The bar, the CR and the LF each become a space, because any of them would break the scene's
    // header line in a program file.
    questions.texts = {"Verse | Chorus\r\n2"};
    scenes->Rename();
    EXPECT_EQ(scenes->Scenes()[0].Name, "Verse   Chorus  2");

    std::string file = dir.Write("p.000", "P|0\r\nLoaded|0|-1\r\n\r\n");
    questions.texts = {"Late"};
    // Runs while the rename question is still open and replaces the whole list. The answer "Late"
    // was meant for a scene that no longer exists, so it must not land on the new one at the same
    // index.
    questions.whileOpen = [&] { scenes->loadProgram(file); }; // a module's program switch
    scenes->Rename();
    EXPECT_EQ(scenes->Scenes()[0].Name, "Loaded");
}

TEST_F(SceneManagerTest, ThePropertiesDialogShowsLargeAdvanceTimesAtItsLimit) {
    TModule& a = SceneModule("A", 1);
    scenes->loadProgram(dir.Write("p.000", "P|0\r\nLong|0|40000\r\n" + a.Id() + "|level=1\r\n\r\n"));
    // Only the number offered in the dialog is limited to 10000; the file asked for 40000.
    EXPECT_EQ(scenes->PropertiesAdvancePreset(), 10000);
    // A negative entry is stored as -1, the value for no automatic advance, and the countdown is
    // left unstarted.
    scenes->ApplyProperties(-7);
    EXPECT_EQ(scenes->Scenes()[0].AdvanceTime, -1);
    EXPECT_EQ(scenes->Scenes()[0].Countdown, TScene::CountdownNotStarted);
}

} // namespace
} // namespace fw
