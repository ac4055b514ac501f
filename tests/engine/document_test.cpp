// Nothing of a show is lost: saves that are all or nothing, an open that stops half-way never
// saved over, an index naming a missing program, the modified state, and undo and redo of
// desktop edits brought back through the file they save.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "show_fixture.h"
#include "engine/app/edits.h"
#include "engine/app/recovery.h"
#include "platform/run_program.h"
#include "engine/desktop/text_format.h"
#include "engine/scenes/program_files.h"

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "../common/file_size_limit.h"
#endif

namespace {

using fw::TModule;
using fwtest::ReadText;

// Compares shows by their saved text instead of field by field: Text() is the desktop and Scenes()
// the scenes, so a difference in anything that text holds makes a test fail.
class DocumentTest : public fwtest::ShowTest {
protected:
    std::string Text() { return fw::DesktopToText(Desktop()); }
    // Gives bare file names from the show's folder itself, not from subfolders. Directory
    // iteration has no fixed order, so compare the result with an empty list, or sort it first.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
            std::string name = entry.path().filename().string();
            if (name.find(".tmp-") != std::string::npos || name.find(".journal") != std::string::npos)
                found.push_back(name);
        }
        return found;
    }
    // Records edit as the window does and checks that undo gives back the desktop (and the
    // scenes) as they were and redo as the edit left them.
    void ExpectUndoable(const std::function<void(fw::TDesktopEdit&)>& edit) {
        // Both snapshots have to be taken before the edit runs. An ASSERT that fails below leaves
        // only this helper; the calling test goes on.
        std::string before = Text(), scenesBefore = Scenes();
        fw::TDesktopEdit recording(Document());
        edit(recording);
        ASSERT_TRUE(recording.Finish());
        std::string after = Text(), scenesAfter = Scenes();
        // An edit that leaves the text as it was would let the undo and redo checks below pass
        // without proving anything.
        ASSERT_NE(after, before);
        recording.Undo();
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(Scenes(), scenesBefore);
        recording.Redo();
        EXPECT_EQ(Text(), after);
        EXPECT_EQ(Scenes(), scenesAfter);
        // The second undo checks that undo still works after a redo, and it leaves the desktop as
        // it was found, so that cases run one after another start from the same state.
        recording.Undo();
        EXPECT_EQ(Text(), before);
    }
    // The name and the number handed to FormatProgram are fixed, so two results differ only where
    // the scenes do.
    std::string Scenes() {
        return fw::JoinLines(fw::FormatProgram("", 0, Document().Scenes().Scenes()));
    }
};

// The cases run on one shared desktop and keep references to its modules. An edit that destroys
// one of these modules does not belong in the table, as later cases would use a dead reference.
TEST_F(DocumentTest, UndoAndRedoOfEveryKindOfEditGiveTheDesktopBackAsItWas) {
    TModule& a = Add("in_testsource.dll", "level=1");
    TModule& b = Add("p_testpass.dll", "");
    TModule& c = Add("p_testpass.dll", "");
    TModule& scene = Add("p_testscene.dll", "level=3");
    scene.SetUsedForScene(true);
    AddScene(scene, 7, 0, -1);
    a.Output(1).Connect(&b, 1);
    b.Output(1).Connect(&c, 1);
    a.SetBounds(20, 30);
    struct Case {
        const char* name;
        std::function<void(fw::TDesktopEdit&)> edit;
    };
    // The cases build on the links made above: input 1 of c is fed by b, so dragging a link from a
    // onto it has one to replace, and "unlink" finds the output of b connected again because the
    // case before it was undone.
    const Case cases[] = {
        {"move", [&](auto&) { b.SetBounds(300, 200); }},
        {"link replacing a link", [&](auto&) { Desktop().LinkByDrag(c.Input(1), a.Output(1)); }},
        {"unlink", [&](auto&) { b.Output(1).Disconnect(); }},
        {"rename", [&](auto&) { c.Rename("Renamed"); }},
        {"colour and layer", [&](auto&) {
             // Two changes in one recording: a single undo has to take back both the colour and
             // the layer.
             b.SetColor(fw::Rgb(10, 20, 30));
             b.SetLayer(3);
         }},
        {"to the back", [&](auto&) { Desktop().SendModuleToBack(c); }},
        {"use for scene and fade flag", [&](auto&) {
             // A scene was stored for this module above, so the comparison of Scenes() counts here
             // as well as that of the desktop's text.
             scene.SetUsedForScene(false);
             scene.ExcludeFromFadeTime = true;
         }},
        {"place", [&](auto&) { Add("p_testsettings.dll", "a|b with a bar"); }},
    };
    // This c hides the module c only inside the loop; the lambdas captured the module where the
    // table was built.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectUndoable(c.edit);
    }
}

TEST_F(DocumentTest, UndoOfADeleteBringsTheModuleBackWithSettingsLinksAndSceneDataOfEveryProgram) {
    // The module to be deleted sits in the middle of a chain, so undo has a link to restore on its
    // input and one on its output.
    TModule& source = Add("in_testsource.dll", "level=1");
    TModule& scene = Add("p_testscene.dll", "level=3");
    TModule& sink = Add("p_testpass.dll", "");
    source.Output(1).Connect(&scene, 1);
    scene.Output(1).Connect(&sink, 1);
    scene.SetUsedForScene(true);
    AddScene(scene, 4, 0, -1);
    ASSERT_TRUE(Document().Programs().NewProgram()); // saves the desktop as a.fwd
    ASSERT_TRUE(Document().Programs().OpenProgram(1));
    scene.SetUsedForScene(true); // a program marks the modules its scenes hold
    AddScene(scene, 9, 0, -1);
    AddScene(scene, 10, 0, -1);
    // Back to program 0, so that the delete has to reach a program that is not open and whose
    // scenes are in a.001.
    ASSERT_TRUE(Document().Programs().OpenProgram(0));
    const std::string otherProgram = ReadText(folder / "a.001");
    // Without this check, the search for the id after the delete could succeed merely because the
    // id was never in the file.
    ASSERT_NE(otherProgram.find(scene.Id()), std::string::npos) << otherProgram;

    // A copy of the id, because the reference to the module is no longer valid once the module is
    // deleted.
    const std::string id = scene.Id();
    ExpectUndoable([&](fw::TDesktopEdit& edit) {
        // The recording has to hear of the removal while the module, its links and its scene data
        // still exist; after DeleteModule there would be nothing left to note down.
        edit.Removing(scene);
        Document().DeleteModule(scene);
        // Looked at inside the edit, as ExpectUndoable undoes the delete before it returns.
        EXPECT_EQ(ReadText(folder / "a.001").find(id), std::string::npos);
    });
    // ExpectUndoable ends on an undo, so the other program's file must be back byte for byte.
    EXPECT_EQ(ReadText(folder / "a.001"), otherProgram);
}

TEST_F(DocumentTest, UndoOfASettingsChangeMakesTheModuleAgainWithItsOldSettings) {
    TModule& a = Add("in_testsource.dll", "level=1");
    TModule& b = Add("p_testsettings.dll", "first");
    a.Output(1).Connect(&b, 1);
    // Undo makes the module again, so from there on the test goes by the id and the text and
    // leaves b alone.
    std::string id = b.Id(), before = Text();
    b.OpenSettings("second");
    std::string after = Text();
    // The change has already been made by OpenSettings; this edit is built afterwards from the old
    // and the new settings, which is why the first step is an undo and not a redo.
    fw::TDesktopEdit edit = fw::TDesktopEdit::SettingsChange(Document(), id, "first", "second");
    edit.Undo();
    EXPECT_EQ(Text(), before);
    edit.Redo();
    EXPECT_EQ(Text(), after);
}

TEST_F(DocumentTest, TheShowIsModifiedUntilItIsSavedAndNotByOpeningOrSwitchingPrograms) {
    EXPECT_FALSE(Document().Modified());
    TModule& scene = Add("p_testscene.dll", "level=3");
    scene.SetUsedForScene(true);
    AddScene(scene, 4, 0, -1);
    EXPECT_TRUE(Document().Modified()) << "a stored scene";
    Document().SaveDesktop(folder / "a.fwd");
    EXPECT_FALSE(Document().Modified());
    ASSERT_TRUE(Document().Programs().NewProgram());
    ASSERT_TRUE(Document().Programs().OpenProgram(1));
    EXPECT_FALSE(Document().Modified()) << "a program switch saves the program it leaves";
    // Sets the mark by hand, to show that opening a show clears it even when it was set just
    // before.
    Document().SetDesktopModified(true);
    EXPECT_TRUE(Document().Modified());
    Document().OpenDesktop(folder / "a.fwd");
    EXPECT_FALSE(Document().Modified());
    // Delete takes no index and works on the selection, so a scene has to be selected first.
    Document().Scenes().Select(0);
    Document().Scenes().Delete();
    EXPECT_TRUE(Document().Modified()) << "a deleted scene";
}

TEST_F(DocumentTest, ADesktopNotReadWholeIsNeverSavedOverAndItsProgramsStayAsTheyWere) {
    // Three modules, so that the one that fails has a module before it and one after it.
    for (int i = 0; i < 3; ++i) Add("p_testpass.dll", "");
    Document().SaveDesktop(folder / "a.fwd");
    fwtest::TempFolder spare("fw-doc-");
    std::string text = ReadText(folder / "a.fwd");
    // The second module's file is gone from this computer.
    size_t second = text.find("p_testpass.dll", text.find("p_testpass.dll") + 1);
    // 14 is the length of "p_testpass.dll". The new name is one character longer, which is fine
    // because the text is written out again as a whole.
    text.replace(second, 14, "p_gone_away.dll");
    std::ofstream(folder / "a.fwd", std::ios::binary) << text;
    // Taken before the failed open, so that the comparisons at the end cover the open, the refused
    // save and the refused program operation together.
    const std::string index = ReadText(folder / "a.fwp"), program = ReadText(folder / "a.000");

    EXPECT_THROW(Document().OpenDesktop(folder / "a.fwd"), std::exception);
    EXPECT_FALSE(Document().Incomplete().empty());
    // The show keeps its name for display but has no current file, so a plain save has no path to
    // write to.
    EXPECT_EQ(Document().CurrentFile(), "");
    EXPECT_EQ(Document().ShowName(), "a.fwd");
    // Only the module before the missing one is there: reading stopped at the second and did not
    // go on to the third.
    EXPECT_EQ(Desktop().Modules().size(), 1u);
    EXPECT_THROW(Document().SaveDesktop(folder / "a.fwd"), std::exception);
    // A program operation needs a saved desktop: it asks for a name, and the user cancels.
    Document().SaveCommand = [] { return false; };
    // Changes the half-read show in memory, so there is something that must not find its way into
    // the old files.
    Document().Scenes().Add();
    EXPECT_FALSE(Document().Programs().NewProgram());
    EXPECT_EQ(ReadText(folder / "a.fwd"), text);
    EXPECT_EQ(ReadText(folder / "a.fwp"), index);
    EXPECT_EQ(ReadText(folder / "a.000"), program);
    Document().SaveDesktop(spare / "b.fwd"); // under another name it saves
    EXPECT_TRUE(Document().Incomplete().empty());
    EXPECT_EQ(Document().CurrentFile(), spare / "b.fwd");
}

TEST_F(DocumentTest, AnIndexEntryWithoutItsProgramFileIsLeftOutAndTheRestOpens) {
    TModule& scene = Add("p_testscene.dll", "level=3");
    scene.SetUsedForScene(true);
    AddScene(scene, 4, 0, -1);
    ASSERT_TRUE(Document().Programs().NewProgram());
    ASSERT_TRUE(Document().Programs().NewProgram());
    std::filesystem::remove(folder / "a.001");
    Document().OpenDesktop(folder / "a.fwd");
    // The remaining programs keep their names; "2" does not move up to "1" when the entry between
    // is left out.
    EXPECT_EQ(Document().Programs().ProgramList(), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(Document().Scenes().Count(), 1);
    EXPECT_EQ(Desktop().Modules().size(), 1u);
}

TEST_F(DocumentTest, ADesktopAModuleAsksForReplacesTheShowOnlyWhenTheUserLetsItGo) {
    Add("p_testpass.dll", "");
    Document().SaveDesktop(folder / "other.fwd");
    Document().NewDesktop();
    // The test module asks for the other show by itself, with no user command involved.
    Add("in_testhost.dll", "once,load=" + folder / "other.fwd");
    Add("in_testsource.dll", "level=2");
    int asked = 0;
    bool letGo = false;
    Document().MayDiscard = [&] {
        ++asked;
        return letGo;
    };
    // The tick lets the module make its request and the load timer then carries it out, so both
    // calls are needed, in this order.
    session->Ticks().ProcessTick();
    session->Ticks().LoadTimerFired();
    EXPECT_EQ(asked, 1);
    // The two are the module that asked and the source: a refusal leaves the whole show in place.
    EXPECT_EQ(Desktop().Modules().size(), 2u) << "the show was replaced though the user kept it";
    letGo = true;
    // The first module asks only once, so a second one is needed to bring up the question again.
    Add("in_testhost.dll", "once,load=" + folder / "other.fwd");
    session->Ticks().ProcessTick();
    session->Ticks().LoadTimerFired();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Document().CurrentFile(), folder / "other.fwd");
    // Three modules were on the desktop before; the single one now is that of other.fwd.
    EXPECT_EQ(Desktop().Modules().size(), 1u);
}

TEST_F(DocumentTest, ARecoveryCopyHoldsTheWholeShowAndGoesOnceTheShowIsSavedAfterIt) {
    fwtest::TempFolder settingsFolder("fw-recovery-");
    TModule& scene = Add("p_testscene.dll", "level=3");
    scene.SetUsedForScene(true);
    AddScene(scene, 4, 0, -1);
    Document().SaveDesktop(folder / "a.fwd");
    AddScene(scene, 5, 0, -1); // not saved
    // The copy's folder is named after the process id, so programs running side by side do not
    // write to the same one.
    const std::string folderOfCopy = fw::RecoveryRoot(settingsFolder.Path()) + "/" + std::to_string(fw::CurrentProcessId());
    {
        fw::TRecoveryWriter writer(folderOfCopy);
        for (int i = 0; i < 20; ++i) // writes queued faster than the disk takes them: the last one counts
            writer.Write(Document().ShowCopy(writer.Folder()), Document().CurrentFile(), 0);
        // Flush comes before the search below, so that the queued copies are on disk when
        // FindRecoveryCopies looks for them.
        EXPECT_EQ(writer.Flush(), "");
    }
    std::vector<fw::TRecoveryCopy> copies = fw::FindRecoveryCopies(settingsFolder.Path());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].Show, folder / "a.fwd");
    // Taken before NewDesktop, which does away with the module that scene refers to.
    const std::string unsaved = Scenes(), id = scene.Id();
    Document().NewDesktop();
    Document().RestoreCopy(copies[0].DesktopFile(), copies[0].Show, copies[0].CurrentProgram);
    EXPECT_EQ(Scenes(), unsaved);
    ASSERT_EQ(Desktop().Modules().size(), 1u);
    EXPECT_EQ(Desktop().Modules()[0]->Id(), id);
    // The restored show holds a scene its file lacks, so it must count as modified, while its
    // current file is the original show and not the copy.
    EXPECT_TRUE(Document().Modified());
    EXPECT_EQ(Document().CurrentFile(), folder / "a.fwd");

    // Saved since (by another run): the copy is of no use and goes.
    std::filesystem::last_write_time(folder / "a.fwd", std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    // The file time an hour ahead stands for a later save. The search does not just skip the
    // outdated copy, it also removes its folder, as the next check shows.
    EXPECT_TRUE(fw::FindRecoveryCopies(settingsFolder.Path()).empty());
    EXPECT_FALSE(std::filesystem::exists(folderOfCopy));
}

#ifndef _WIN32
// Kills a save of a large show at random moments: each open afterwards finds the old show or
// the new one whole, and no temporaries.
TEST_F(DocumentTest, AKillAtAnyMomentOfASaveLeavesTheOldShowOrTheNewOneNeverAMix) {
    std::vector<TModule*> scenes;
    // Indexes 0, 15, 30 and so on up to 1485 become scene modules, 100 in all; the other 1400 only
    // make the desktop file large.
    for (int i = 0; i < 1500; ++i) {
        TModule& m = Add(i % 15 == 0 ? "p_testscene.dll" : "p_testpass.dll", "a setting of some length " + std::to_string(i));
        if (i % 15 == 0) {
            m.SetUsedForScene(true);
            scenes.push_back(&m);
        }
    }
    for (int s = 0; s < 200; ++s) {
        // New levels before each of the 200 scenes, so the scenes differ from one another and the
        // program file grows large too.
        for (TModule* m : scenes) m->OpenSettings("level=" + std::to_string(s));
        Document().Scenes().Add();
    }
    const std::string file = folder / "show.fwd";
    const std::vector<std::string> parts = {file, folder / "show.fwp", folder / "show.000"};
    // Reads the three files as bytes, so one comparison tells whether they all belong to the same
    // save.
    auto state = [&] {
        std::vector<std::string> bytes;
        for (const std::string& part : parts) bytes.push_back(ReadText(part));
        return bytes;
    };
    Document().SaveDesktop(file);
    const std::vector<std::string> old = state();
    // The new show differs in every file: a module more, a scene more, a program more.
    Add("in_testsource.dll", "level=9");
    Document().Scenes().Add();
    ASSERT_TRUE(Document().Programs().NewProgram());
    std::filesystem::remove(folder / "show.001");
    // Times one complete save on this machine; the range of the kill moments is derived from it.
    auto start = std::chrono::steady_clock::now();
    Document().SaveDesktop(file);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::vector<std::string> fresh = state();
    // If a file were the same in both shows, a mix involving that file could not be noticed.
    ASSERT_NE(fresh[0], old[0]);
    ASSERT_NE(fresh[1], old[1]);
    ASSERT_NE(fresh[2], old[2]);

    // The fixed seed gives the same random sequence in every run, though the delays still scale
    // with the measured time.
    std::mt19937 random(20261221);
    // One and a half times the measured save, so that some kills come after the save has ended. A
    // save of 40000 us gives 40000 * 3 / 2 + 1 = 60001; the 1 keeps the range from being empty.
    const long long span = std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 3 / 2 + 1;
    int olds = 0, news = 0;
    for (int run = 0; run < 100; ++run) {
        // Puts the old files back before each kill, as the run before may have left the new ones.
        for (size_t i = 0; i < parts.size(); ++i) std::ofstream(parts[i], std::ios::binary) << old[i];
        long long delay = std::uniform_int_distribution<long long>(0, span)(random);
        // The child inherits the new show in memory and saves it; the parent's own document is not
        // touched by the kill.
        pid_t child = ::fork();
        if (child == 0) {
            // No exception may leave the child, and _exit ends it without running the rest of the
            // test or the parent's cleanup.
            try {
                Document().SaveDesktop(file);
            } catch (...) {
            }
            ::_exit(0);
        }
        // Splits microseconds into seconds and nanoseconds, as nanosleep wants less than a second
        // in the second field: 1250000 us becomes 1 s and 250000000 ns.
        timespec wait{static_cast<time_t>(delay / 1000000), static_cast<long>(delay % 1000000) * 1000};
        ::nanosleep(&wait, nullptr);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Has to come before the files are read: a kill may leave a save half carried out, and
        // this brings it to one side or the other.
        fw::SettleShow(file); // what an open does first
        std::vector<std::string> now = state();
        ASSERT_TRUE(now == old || now == fresh) << "a mix after a kill at " << delay << " us";
        (now == old ? olds : news)++;
        EXPECT_EQ(Leftovers(), std::vector<std::string>{}) << "after a kill at " << delay << " us";
    }
    // Only printed, not checked, because how the kills divide depends on the speed of the machine.
    std::cout << "kills that left the old show: " << olds << ", the new one: " << news << "\n";
    // The last kill may have left the old show: a save that runs to its end gives the new one.
    Document().SaveDesktop(file);
    Document().OpenDesktop(file);
    // The 1500 modules of the old show and the one added for the new.
    EXPECT_EQ(Desktop().Modules().size(), 1501u);
}

// A save that cannot be written (the disk full: a file size limit stands in for it) leaves the
// old files whole, no temporaries, and the show still marked as not saved.
TEST_F(DocumentTest, AFailedSaveLeavesTheOldFilesAndTheShowUnsaved) {
    Add("p_testpass.dll", "");
    Document().SaveDesktop(folder / "a.fwd");
    const std::string old = ReadText(folder / "a.fwd"), oldProgram = ReadText(folder / "a.000");
    // Makes the new desktop much larger than the old one, so that the save runs into the limit.
    for (int i = 0; i < 300; ++i) Add("p_testpass.dll", "a setting long enough to fill the file quickly");
    Document().Scenes().Add();
    // The result comes back as an exit status, so the checks inside return numbers instead of
    // using EXPECT. When both checks in the handler fail, 3 replaces 2.
    int status = fwtest::RunWithFileSizeLimit(false, [&] {
        int result = 0;
        try {
            Document().SaveDesktop(folder / "a.fwd");
            result = 1; // reported as saved
        } catch (const std::exception&) {
            if (!Document().Modified()) result = 2;
            if (Document().CurrentFile() != folder / "a.fwd") result = 3;
        }
        return result;
    });
    // The exit code means something only after a normal exit; a process ended by a signal has
    // none.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: marked saved, 3: renamed";
    EXPECT_EQ(ReadText(folder / "a.fwd"), old);
    EXPECT_EQ(ReadText(folder / "a.000"), oldProgram);
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}
#endif

} // namespace
