/*
 * Exercises the program manager against real files in a temporary folder: a desktop file, an index
 * that lists program numbers, and one file per number. OpenShow() writes such a set and loads it,
 * after which the tests switch, rename, move, delete and copy programs and compare the list in
 * memory with the text on disk. A fake main window, scripted answers and a hand-fired timer take
 * the place of the user interface. Two things recur throughout: a program is identified by its
 * number while its list position may change, and changes to the current program stay in memory
 * until something saves it.
 */
#include "engine/scenes/programs.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "desktop_fixture.h"
#include "scripted_questions.h"
#include "../common/temp_folder.h"
#include "engine/core/errors.h"
#include "engine/app/tick.h"
#include "engine/scenes/program_files.h"

namespace fw {
namespace {


// The main window: its file, and a Save that names the desktop.
struct FakeMainWindow final : IProgramHost {
    // Path of the open desktop; empty means it has never been saved, which makes commands ask for
    // a save first.
    std::string file;
    std::string saveAs;    // what the file dialog answers; empty: cancelled
    int saves = 0;
    // Not owned. SetUp() fills it in, and SaveCurrentDesktop() cannot work without it.
    TProgramManager* programs = nullptr;
    std::string CurrentFile() override { return file; }
    // Returns false, with nothing written, if there is no name and the dialog is cancelled.
    // Otherwise the window takes the name, writes the files the manager hands over and only then
    // reports them as saved.
    bool SaveCurrentDesktop() override {
        // Counted before the cancel check, so a cancelled dialog counts as an attempt too.
        ++saves;
        if (file.empty() && saveAs.empty()) return false;
        std::string previous = file;
        if (file.empty()) file = saveAs;
        // The first argument names the desktop whose program files are to be copied. It is empty
        // for a save under the same name and for a first save, as neither has files to bring
        // along.
        WriteFileSet(file + ".journal", programs->ShowFiles(previous == file ? "" : previous, file));
        programs->Saved();
        return true;
    }
};

// Only counts how often it was armed and never fires by itself; a test calls LoadTimerFired() when
// it wants the moment to come.
struct ArmedTimer final : ILoadTimer {
    int arms = 0;
    void Arm(int) override { ++arms; }
};

class ProgramManagerTest : public fwtest::DesktopTest {
protected:
    // The base class comes first because it supplies the desktop on which the manager is built.
    // The window and the manager then point at each other, and module A is marked for scenes so
    // that scenes added later include it.
    void SetUp() override {
        DesktopTest::SetUp();
        show = (dir / "show.fwd").string();
        programs = std::make_unique<TProgramManager>(*desktop);
        programs->SetHost(&window);
        programs->SetQuestions(&questions);
        window.programs = programs.get();
        a = &Add("p_testscene.dll", "level=1,tag=A");
        a->SetUsedForScene(true);
    }
    // The manager goes before the desktop, since it was built on a reference to it. Both are gone
    // before the temporary folder, a member, is destroyed.
    void TearDown() override {
        programs.reset();
        desktop.reset();
    }

    std::string File(const std::string& number) const { return ProgramFileName(show, number); }
    // Binary mode keeps CR LF as written on every platform. The temporary stream closes at the end
    // of the statement, so the file is complete when this returns.
    void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    // A program file "<name>|<fade>" with one scene that holds module A at that level.
    std::string ProgramText(const std::string& name, int fade = 0) const {
        // The level repeats the fade time, so a loaded scene shows which program it came from.
        // ProgramText("P1", 101) gives "P1|101", the scene line "S|0|-1", A's id with
        // "|level=101", and an empty line that ends the scene.
        return name + "|" + std::to_string(fade) + "\r\nS|0|-1\r\n" + a->Id() + "|level=" + std::to_string(fade) +
               "\r\n\r\n";
    }
    // Opens a saved desktop whose index lists numbers, each program named "P<number>".
    void OpenShow(const std::vector<std::string>& numbers) {
        // The index begins with an empty line, and the program numbers follow one per line.
        std::string index = "\r\n";
        for (const std::string& n : numbers) {
            index += n + "\r\n";
            // The fade time is 100 plus the number, so program 1 gets 101. The numbers passed in
            // must therefore be decimal text.
            Write(File(n), ProgramText("P" + n, 100 + std::stoi(n)));
        }
        Write(ProgramIndexFileName(show), index);
        // Drops the state of an earlier show before loading, so a test can call OpenShow()
        // repeatedly.
        programs->NewDesktop();
        window.file = show;
        programs->LoadProgramList(show);
    }
    // The index of the numbers "0 2 1 ".
    static std::string IndexText(const std::string& numbers) {
        std::string text = "\r\n";
        std::istringstream in(numbers);
        for (std::string n; in >> n;) text += n + "\r\n";
        return text;
    }
    // Each number is followed by a blank, including the last, so the expected texts end in one.
    std::string Numbers() const {
        std::string text;
        for (const std::string& n : programs->ProgramList()) text += n + " ";
        return text;
    }
    // The number of the current program, not its position. Needs a current program: after
    // CloseDesktop() the position is -1, which the cast would turn into a huge index.
    std::string CurrentNumber() const { return programs->ProgramList()[static_cast<size_t>(programs->CurrentProgram())]; }

    // Must stay above dir, which refers into it; members are initialised in the order of their
    // declaration.
    fwtest::TempFolder folder{"fw-programs-"};
    const std::filesystem::path& dir = folder.Dir();
    std::string show;
    FakeMainWindow window;
    fwtest::ScriptedQuestions questions;
    std::unique_ptr<TProgramManager> programs;
    // Owned by the desktop, so it is not valid after TearDown() has reset that.
    TModule* a = nullptr;
};

TEST(ProgramFileNames, TakeThePaddedNumberAsExtension) {
    struct Case {
        const char* desktop;
        const char* number;
        const char* file;
    };
    // The number is padded to three digits, but a longer one is not cut. The dot in the folder
    // name "/d.x" is not taken for the start of an extension when the file itself has none.
    const Case cases[] = {
        {"/d/show.fwd", "0", "/d/show.000"},
        {"/d/show.fwd", "12", "/d/show.012"},
        {"/d/show.fwd", "1234", "/d/show.1234"},
        {"/d.x/show", "5", "/d.x/show.005"},
    };
    for (const Case& c : cases) EXPECT_EQ(ProgramFileName(c.desktop, c.number), c.file);
    EXPECT_EQ(ProgramIndexFileName("/d.x/show.fwd"), "/d.x/show.fwp");
}

TEST_F(ProgramManagerTest, TheIndexKeepsEachListPositionOnOneProgram) {
    struct Case {
        const char* name;
        const char* index; // null: none
        std::map<std::string, std::string> files;
        const char* numbers;
        std::vector<std::string> names;
    };
    // In the second case "abc", "-1" and the empty line are skipped, 007 becomes 7 and the second
    // 0 is dropped, which leaves "0 7 ". In the third, 4 has no file and is left out, while 9 has
    // an empty file and stays under the default name "Program".
    const Case cases[] = {
        {"in index order", "\r\n0\r\n2\r\n1\r\n", {{"0", "Zero|0"}, {"1", "One|0"}, {"2", "Two|0"}}, "0 2 1 ",
         {"Zero", "Two", "One"}},
        {"entries that are no number, repeated or padded", "\r\n0\r\nabc\r\n-1\r\n\r\n007\r\n0\r\n 3\r\n",
         {{"0", "Zero|0"}, {"7", "Seven|0"}}, "0 7 ", {"Zero", "Seven"}},
        {"a missing program file left out, an empty one kept", "\r\n4\r\n0\r\n9\r\n", {{"0", "Zero|0"}, {"9", ""}},
         "0 9 ", {"Zero", "Program"}},
        {"no program line: the new desktop's program, from its file", "\r\n", {{"0", "Zero|0"}}, "0 ", {"Zero"}},
        {"no index", nullptr, {{"0", "Zero|0"}}, "0 ", {"Zero"}},
        {"no index and no file", nullptr, {}, "0 ", {"Program"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts in an empty folder, as a program file left by the case before could
        // change which entries are kept.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        if (c.index) Write(ProgramIndexFileName(show), c.index);
        // Empty text gets no line end, so that file really has zero bytes.
        for (const auto& [number, text] : c.files) Write(File(number), text + (text.empty() ? "" : "\r\n"));
        programs->NewDesktop();
        window.file = show;
        programs->LoadProgramList(show);
        EXPECT_EQ(Numbers(), c.numbers);
        EXPECT_EQ(programs->Names(), c.names);
        EXPECT_EQ(programs->CurrentProgram(), 0);
        EXPECT_EQ(programs->CurrentProgramName(), c.names[0]);
    }
    // The index is written back in the same order.
    OpenShow({"0", "2", "1"});
    // Deleting the index first makes sure the text read below was written by SaveProgramList() and
    // not by OpenShow().
    std::filesystem::remove(ProgramIndexFileName(show));
    programs->SaveProgramList(show);
    EXPECT_EQ(fwtest::ReadText(ProgramIndexFileName(show)), "\r\n0\r\n2\r\n1\r\n");
}

TEST_F(ProgramManagerTest, NewTakesTheSmallestFreeNumberAndLeavesTheCurrentProgramCurrent) {
    // The gap at 2 is the smallest free number. The new program is still appended at the end,
    // giving "0 1 3 2 ": the list keeps its own order and is not sorted by number.
    OpenShow({"0", "1", "3"});
    programs->Scenes().Add(); // a change the switch must not lose
    ASSERT_TRUE(programs->NewProgram());
    EXPECT_EQ(Numbers(), "0 1 3 2 ");
    EXPECT_EQ(programs->Names().back(), "Program");
    EXPECT_EQ(fwtest::ReadText(File("2")), "Program|0\r\n");
    EXPECT_EQ(fwtest::ReadText(ProgramIndexFileName(show)), "\r\n0\r\n1\r\n3\r\n2\r\n");
    EXPECT_EQ(programs->CurrentProgram(), 0);
    // OpenShow() gave program 0 one scene, so two in its file prove that adding a program saved
    // the pending one.
    EXPECT_EQ(ParseProgram(ReadTextLines(File("0"))).Scenes.size(), 2u);
    EXPECT_EQ(programs->NextFreeProgramNumber(), 4);
}

TEST_F(ProgramManagerTest, OpeningSavesTheCurrentProgramIntoItsOwnFileAndLoadsTheOther) {
    OpenShow({"0", "1"});
    fwtest::ExtensionLog log(ModulePath("p_testscene.dll"));
    std::string before = fwtest::ReadText(File("0"));
    programs->Scenes().Add();
    ASSERT_TRUE(programs->OpenProgram(0)); // already current: neither saved nor loaded
    EXPECT_EQ(fwtest::ReadText(File("0")), before);
    // Still two scenes: a reload from the unchanged file would have brought the count back to one.
    EXPECT_EQ(programs->Scenes().Count(), 2);

    // Clears what was logged so far, so exactly one openscene line is expected from the switch
    // itself.
    log.Reset();
    ASSERT_TRUE(programs->OpenProgram(1));
    EXPECT_EQ(ParseProgram(ReadTextLines(File("0"))).Scenes.size(), 2u);
    EXPECT_EQ(programs->CurrentProgram(), 1);
    EXPECT_EQ(programs->Selected(), 1);
    EXPECT_EQ(programs->CurrentProgramName(), "P1");
    EXPECT_EQ(programs->Fade().Value(), 101);
    EXPECT_EQ(log.Lines("A: openscene"), (std::vector<std::string>{"A: openscene level=101 fade=101 0"}));

    // A program whose file is gone opens empty under its own name, and gets a file at its save.
    std::filesystem::remove(File("0"));
    // The exception does not undo the switch: program 1 has been left and program 0 is current,
    // but without scenes.
    EXPECT_THROW(programs->OpenProgram(0), Exception);
    EXPECT_EQ(programs->CurrentProgram(), 0);
    EXPECT_EQ(programs->CurrentProgramName(), "P0");
    EXPECT_EQ(programs->Scenes().Count(), 0);
    programs->OpenProgram(1);
    // The fade time is 101 because the failed load set none, so the value of program 1 was still
    // in place when P0 was saved.
    EXPECT_EQ(fwtest::ReadText(File("0")), "P0|101\r\n");
}

TEST_F(ProgramManagerTest, RenamingAnotherProgramRewritesItsFirstLineAndTheCurrentOneWaitsForItsSave) {
    OpenShow({"0", "1"});
    std::string other = fwtest::ReadText(File("1"));
    programs->Select(1);
    // The bar separates the fields of a program's first line, so one inside a name is replaced by
    // a blank.
    questions.texts = {"Uno|x"};
    programs->Rename();
    EXPECT_EQ(programs->Names()[1], "Uno x");
    // Everything from the first line end on must be unchanged byte for byte, and the fade time
    // stays 101.
    EXPECT_EQ(fwtest::ReadText(File("1")), "Uno x|101" + other.substr(other.find("\r\n")));

    std::string current = fwtest::ReadText(File("0"));
    programs->Select(0);
    questions.texts = {"Zero"};
    programs->Rename();
    EXPECT_EQ(programs->CurrentProgramName(), "Zero");
    // The new name is only in memory so far; the switch to program 1 below writes it.
    EXPECT_EQ(fwtest::ReadText(File("0")), current);
    programs->OpenProgram(1);
    EXPECT_EQ(ProgramNameOf(ReadTextLines(File("0"))), "Zero");
}

TEST_F(ProgramManagerTest, DeletingSwitchesAwayFromTheCurrentProgramFirst) {
    struct Case {
        const char* name;
        std::vector<std::string> numbers;
        int current, selected;
        bool yes;
        const char* after;
        const char* currentNumber;
        const char* deleted; // the file that is gone
    };
    // A list never becomes empty: deleting the only program first adds one, which gets number 1
    // because 0 is still taken. The current first program hands over to the one after it, the one
    // in the middle to the one before it. Deleting above the current program changes its position
    // from 2 to 1 but not its number.
    const Case cases[] = {
        {"the only program", {"0"}, 0, 0, true, "1 ", "1", "0"},
        {"the current first of several", {"0", "1", "2"}, 0, 0, true, "1 2 ", "1", "0"},
        {"the current in the middle", {"0", "1", "2"}, 1, 1, true, "0 2 ", "0", "1"},
        {"one above the current", {"0", "1", "2"}, 2, 0, true, "1 2 ", "2", "0"},
        {"declined", {"0", "1", "2"}, 1, 1, false, "0 1 2 ", "1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        OpenShow(c.numbers);
        programs->OpenProgram(c.current);
        programs->Scenes().Add(); // saved before anything is deleted
        // Noted before the deletion, because afterwards another program may be current.
        std::string saved = CurrentNumber();
        programs->Select(c.selected);
        questions.answers = {c.yes};
        programs->Delete();
        EXPECT_EQ(Numbers(), c.after);
        EXPECT_EQ(CurrentNumber(), c.currentNumber);
        if (c.deleted) {
            EXPECT_FALSE(std::filesystem::exists(File(c.deleted)));
            EXPECT_EQ(fwtest::ReadText(ProgramIndexFileName(show)), IndexText(c.after));
            // Applies to the case that deletes a program other than the current one. The current
            // program is saved there too, so its file holds the added scene.
            if (saved != c.deleted) {
                EXPECT_EQ(ParseProgram(ReadTextLines(File(saved))).Scenes.size(), 2u);
            }
        }
        // Names and numbers are parallel lists, so every path, including the declined one, must
        // keep them equally long.
        EXPECT_EQ(programs->Names().size(), programs->ProgramList().size());
    }
}

TEST_F(ProgramManagerTest, MovingProgramsKeepsTheCurrentOneWhereverItGoes) {
    OpenShow({"0", "1", "2"});
    programs->OpenProgram(1);
    struct Step {
        int selected;
        bool up;
        const char* numbers;
        int current;
        int selectedAfter; // the selection follows the moved program
    };
    // The steps build on each other. From "0 1 2 " with program 1 current at position 1, moving
    // the first entry down gives "1 0 2 ", and program 1 is now current at position 0.
    const Step steps[] = {
        {0, false, "1 0 2 ", 0, 1}, // the one above the current moves down
        {2, true, "1 2 0 ", 0, 1},  // the one below it moves up
        {0, false, "2 1 0 ", 1, 1}, // the current one itself
        {0, true, "2 1 0 ", 1, 0},  // nothing above the first
        {2, false, "2 1 0 ", 1, 2}, // nothing below the last
    };
    for (const Step& s : steps) {
        programs->Select(s.selected);
        s.up ? programs->MoveUp() : programs->MoveDown();
        EXPECT_EQ(Numbers(), s.numbers);
        EXPECT_EQ(programs->CurrentProgram(), s.current);
        EXPECT_EQ(programs->Selected(), s.selectedAfter);
    }
    // Moving writes the index by itself; no save was called.
    EXPECT_EQ(fwtest::ReadText(ProgramIndexFileName(show)), "\r\n2\r\n1\r\n0\r\n");
    programs->Scenes().Add();
    // Position 0 now holds program 2, so this is a real switch and saves program 1. The added
    // scene must reach the file of number 1, whatever position that program has taken.
    programs->OpenProgram(0);
    EXPECT_EQ(ParseProgram(ReadTextLines(File("1"))).Scenes.size(), 2u);
    EXPECT_EQ(ParseProgram(ReadTextLines(File("2"))).Scenes.size(), 1u);
}

TEST_F(ProgramManagerTest, ModulesSwitchProgramsThroughTheLoadTimer) {
    ArmedTimer timer;
    TTickService ticks([this] { desktop->Process(); }, [] { return 10; }, timer, [](const std::string&) {});
    ticks.SetProgramService(&programs->Service());
    OpenShow({"0", "1", "2"});
    struct Case {
        const char* request;
        int from;
        bool disabled;
        int to;
    };
    // The list is treated as a ring for steps: from position 0 one back is 2, and from position 2
    // one on is 0. With switching disabled the program stays where it was.
    const Case cases[] = {
        {"select=-1:0", 0, false, 2}, // one back from the first: the last
        {"program", 2, false, 0},     // one on from the last: the first
        {"select=5:1", 0, false, 2},  // index 5 of three
        {"select=1:0", 0, true, 0},
        {"program", 1, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        programs->OpenProgram(c.from);
        // Set after OpenProgram() on purpose or not, the flag does not hold back a direct call:
        // the last case still opens program 1 while it is on from the case before. It stops only
        // the requests of modules.
        programs->NoAutoSwitch = c.disabled;
        TModule& asker = Add("in_testhost.dll", (std::string(c.request) + ",once").c_str());
        int arms = timer.arms;
        ticks.ProcessTick();
        // A tick merely records the request and arms the timer, even when switching is disabled;
        // the decision falls when the timer fires.
        EXPECT_EQ(timer.arms, arms + 1);
        EXPECT_EQ(programs->CurrentProgram(), c.from); // nothing before the timer fires
        ticks.LoadTimerFired();
        EXPECT_EQ(programs->CurrentProgram(), c.to);
        // Removes the asking module so that it cannot make a request during the next case's tick.
        desktop->DestroyModule(asker);
    }
    programs->CloseDesktop();
    // Set by hand, since what matters here is a request that is still pending when the programs
    // are already gone.
    ticks.Requests().ProgramSwitchRequest = true;
    ticks.LoadTimerFired(); // no programs: nothing to switch to
    EXPECT_EQ(programs->CurrentProgram(), -1);
}

TEST_F(ProgramManagerTest, ADeletedModuleLeavesEveryProgramAndTheOtherLinesStayInOrder) {
    TModule& b = Add("p_testscene.dll", "level=2,tag=B");
    OpenShow({"0", "1", "2"});
    // Marked only after the show is loaded, so the first scene holds A alone and the scene added
    // next holds A and B.
    b.SetUsedForScene(true);
    programs->Scenes().Add(); // the current program: a scene of A, a scene of A and B
    const std::string id = a->Id(), other = b.Id();
    // A line belongs to a module only if its first field is exactly the id. A's id inside B's
    // settings and a longer id that merely begins with it must both stay, while A's repeated lines
    // must all go.
    const std::string lines = "P1|0\r\n"
                              "First|0|-1\r\n" +
                              other + "|level=2|" + id + "|x\r\n" + id + "|level=9\r\n" + id + "|twice\r\n" + id +
                              "2|not A\r\n"
                              "\r\n"
                              "Second|0|10\r\n" +
                              id + "|again\r\n"
                              "\r\n"
                              "Third|5|-1\r\n"
                              "\r\n";
    Write(File("1"), lines);
    std::string untouched = "P2|0\r\nS|0|-1\r\n" + other + "|level=3\r\n\r\n";
    Write(File("2"), untouched);
    // Program 2 does not mention A. Comparing the write time shows that its file is not even
    // rewritten with the same text.
    auto modified = std::filesystem::last_write_time(File("2"));

    programs->PurgeModuleFromPrograms(*a);
    // A scene that loses its last module stays as an empty scene, here "Second", and the order of
    // scenes and remaining lines does not change.
    EXPECT_EQ(fwtest::ReadText(File("1")), "P1|0\r\n"
                               "First|0|-1\r\n" +
                                   other + "|level=2|" + id + "|x\r\n" + id + "2|not A\r\n"
                                   "\r\n"
                                   "Second|0|10\r\n"
                                   "\r\n"
                                   "Third|5|-1\r\n"
                                   "\r\n");
    EXPECT_EQ(fwtest::ReadText(File("2")), untouched);
    EXPECT_EQ(std::filesystem::last_write_time(File("2")), modified);
    // The current program is cleaned in memory and saved at once, so its file and the scene list
    // below agree.
    TProgramContent current = ParseProgram(ReadTextLines(File("0")));
    ASSERT_EQ(current.Scenes.size(), 2u);
    EXPECT_TRUE(current.Scenes[0].ModuleIds.empty());
    EXPECT_EQ(current.Scenes[1].ModuleIds, (std::vector<std::string>{other}));
    EXPECT_EQ(programs->Scenes().Scenes()[1].ModuleIds, (std::vector<std::string>{other}));
}

TEST_F(ProgramManagerTest, SavingUnderANewNameCopiesEveryProgramFileFirst) {
    OpenShow({"0", "1"});
    programs->Scenes().Add();
    std::string old0 = fwtest::ReadText(File("0")), old1 = fwtest::ReadText(File("1"));
    std::string renamed = (dir / "b.fwd").string();
    // With the old name given, the files of the other programs are copied under the new one, while
    // the current program is written from memory with its added scene. The old set keeps its
    // earlier state, as the last check shows.
    WriteFileSet(renamed + ".journal", programs->ShowFiles(show, renamed));
    EXPECT_EQ(fwtest::ReadText(ProgramFileName(renamed, "1")), old1);
    EXPECT_EQ(ParseProgram(ReadTextLines(ProgramFileName(renamed, "0"))).Scenes.size(), 2u);
    EXPECT_EQ(fwtest::ReadText(ProgramIndexFileName(renamed)), "\r\n0\r\n1\r\n");
    EXPECT_EQ(fwtest::ReadText(File("0")), old0);
}

TEST_F(ProgramManagerTest, ApplyToAllProgramsSetsTheOtherProgramsFadeTimes) {
    OpenShow({"0"});
    std::string only = fwtest::ReadText(File("0"));
    programs->Fade().Set(777);
    programs->ApplyFadeToAllPrograms();
    // With a single program there is no other one to change. The new time is only in the fade box,
    // and the current program's file waits for its save.
    EXPECT_EQ(fwtest::ReadText(File("0")), only);

    OpenShow({"0", "1", "2"});
    std::string current = fwtest::ReadText(File("0")), other = fwtest::ReadText(File("2"));
    std::filesystem::remove(File("1"));
    programs->Fade().Set(777);
    programs->ApplyFadeToAllPrograms();
    EXPECT_EQ(fwtest::ReadText(File("0")), current);
    EXPECT_EQ(fwtest::ReadText(File("1")), "P1|777\r\n"); // its file was gone: a program without scenes now
    // Only the first line is rewritten; the scenes after it are compared as they were.
    EXPECT_EQ(fwtest::ReadText(File("2")), "P2|777" + other.substr(other.find("\r\n")));
}

TEST_F(ProgramManagerTest, DuplicateCopiesTheFileUnderTheNextNumberAndAFailedCopyAddsNothing) {
    OpenShow({"0", "1"});
    programs->Select(1);
    programs->Duplicate();
    EXPECT_EQ(Numbers(), "0 1 2 ");
    // The file is copied as it is, name included, so two programs are now called "P1" and only the
    // number tells them apart.
    EXPECT_EQ(programs->Names()[2], "P1");
    EXPECT_EQ(fwtest::ReadText(File("2")), fwtest::ReadText(File("1")));
    EXPECT_EQ(programs->CurrentProgram(), 0);

    std::filesystem::remove(File("1"));
    programs->Select(1);
    // The copy has to come before the new entry: if it fails, neither the list nor the index may
    // mention a number without a file.
    EXPECT_THROW(programs->Duplicate(), Exception);
    EXPECT_EQ(Numbers(), "0 1 2 ");
    EXPECT_EQ(fwtest::ReadText(ProgramIndexFileName(show)), "\r\n0\r\n1\r\n2\r\n");
}

TEST_F(ProgramManagerTest, CommandsOnAnUnsavedDesktopAskForItsSaveFirst) {
    struct Case {
        const char* name;
        bool yes;
        const char* saveAs;
        bool added;
    };
    const Case cases[] = {
        {"No", false, "", false},
        {"Yes, then cancelled", true, "", false},
        {"Yes, then saved", true, "new.fwd", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programs->NewDesktop();
        window.file.clear();
        window.saves = 0;
        // An empty answer stays empty instead of becoming the folder path, since the window takes
        // an empty name as a cancelled dialog.
        window.saveAs = *c.saveAs ? (dir / c.saveAs).string() : "";
        questions.asked.clear();
        questions.answers = {c.yes};
        EXPECT_EQ(programs->NewProgram(), c.added);
        EXPECT_EQ(questions.asked, (std::vector<std::string>{
                                       "Confirmation: To continue, the current desktop must be saved.\r\n"
                                       "Would you like to continue?"}));
        EXPECT_EQ(window.saves, c.yes ? 1 : 0);
        // A new desktop already has one program, so the count is 1 when the command gives up and 2
        // when it goes through.
        EXPECT_EQ(programs->Count(), c.added ? 2 : 1);
        if (c.added) {
            // The save made on the way wrote the desktop's first program, which had no file until
            // then.
            EXPECT_EQ(fwtest::ReadText(ProgramFileName(window.file, "0")), "Program|0\r\n");
        }
    }
}

TEST_F(ProgramManagerTest, ANewDesktopResetsTheFadeBoxesUnlessOverridden) {
    programs->Fade().Set(300);
    programs->Scenes().Fade().Set(400);
    // The override protects the scenes' fade box alone: it keeps 400, while the programs' box
    // without an override returns from 300 to 0.
    programs->Scenes().Fade().Override = true;
    programs->NewDesktop();
    EXPECT_EQ(programs->Fade().Value(), 0);
    EXPECT_EQ(programs->Scenes().Fade().Value(), 400);
    EXPECT_EQ(Numbers(), "0 ");
    EXPECT_EQ(programs->CurrentProgramName(), "Program");
    // The new desktop's program 0 exists only in memory; a file for it appears with the first
    // save.
    EXPECT_FALSE(std::filesystem::exists(File("0")));
}

} // namespace
} // namespace fw
