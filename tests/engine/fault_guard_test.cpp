// Module code that throws, hangs or crashes: each fault ends only its own call, is told once per
// module and kind, and a crash leaves a note naming the module for the next start.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "desktop_fixture.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"
#include "engine/module/fault_guard.h"
#include "engine/module/watchdog.h"
#include "../common/temp_folder.h"

using namespace fw;
using fwtest::ExtensionLog;

namespace {

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa". The messages searched for here cannot overlap themselves.
size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// Runs the desktop with a port that collects the faults told to the user. Tests add modules of
// in_testfault.dll, whose settings text says which call fails and how, run the desktop and compare
// three places: the port's list, the captured stderr and the module's own state.
class ModuleFaults : public fwtest::DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        desktop->SetPort(&faults);
    }
    // The port is a member of this class and is destroyed before the members of the base class.
    // Without the reset the desktop would outlive it and hold a pointer to a dead port.
    void TearDown() override { desktop.reset(); } // before the port goes
    // A module of the fault source with these settings.
    TModule& Faulty(const std::string& settingsText) {
        // The settings are opened right here, so with "throw=open" the fault happens inside this
        // helper, and the module is returned all the same.
        TModule& m = Add("in_testfault.dll");
        m.OpenSettings(settingsText);
        return m;
    }
    // The sink's arrivals so far.
    size_t Arrivals() const { return sinkLog.Lines("action").size(); }

    fwtest::FaultPort faults;
    ExtensionLog sinkLog{ModulePath("out_testsink.dll")};
};

TEST_F(ModuleFaults, AThrowingActionEndsOnlyItsOwnCallAndIsToldOncePerKind) {
    struct Case {
        const char* what;
        const char* told;
    } cases[] = {
        {"runtime", "std::runtime_error: test fault in action"},
        {"logic", "std::logic_error: test fault in action"},
        {"int", "an exception of an unknown type"},
    };
    // An exception derived from std::exception is told with its type and its text. A thrown int
    // has neither, so the message can say only that the type is unknown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The desktop, the port and the sink's log outlive a case. Without clearing them, the
        // arrivals and faults of the case before would be counted again.
        desktop->Clear();
        faults.faults.clear();
        sinkLog.Reset();
        // The faulty source comes first: the sources after it must still start their chains.
        TModule& faulty = Faulty(std::string("throw=action,what=") + c.what);
        TModule& source = Add("in_testsource.dll", "level=300");
        TModule& sink = Add("out_testsink.dll");
        Link(source, 1, sink, 1);
        testing::internal::CaptureStderr();
        for (int pass = 0; pass < 5; ++pass) desktop->Process();
        const std::string err = testing::internal::GetCapturedStderr();

        EXPECT_EQ(Arrivals(), 5u);
        const std::string message = "The module \"Fault Source\" (in_testfault.dll) failed in action: " + std::string(c.told);
        EXPECT_EQ(faults.faults, std::vector<std::string>{"Fault Source: " + message});
        EXPECT_EQ(Occurrences(err, message), 1u) << err;
        EXPECT_TRUE(faulty.Faulted());
        EXPECT_FALSE(faulty.Stopped()) << "a native module goes on being called";
        // The hint is the place where repeats are counted: five passes give one message on the
        // port, one on stderr and "(5 times)" here. A single fault has no count, as the test of
        // RunAgain shows.
        EXPECT_EQ(faulty.FaultHint(), message + " (5 times)");
    }
}

TEST_F(ModuleFaults, EveryOtherOperationIsGuardedWhereTheHostCallsIt) {
    TModule& opens = Faulty("throw=open");
    TModule& saves = Faulty("throw=save,level=7");
    TModule& keys = Faulty("throw=keyboard");
    TModule& source = Add("in_testsource.dll", "level=250");
    testing::internal::CaptureStderr();
    keys.ForwardKey(65, 1);
    // A module that cannot save gives no settings; the rest of the desktop is saved.
    EXPECT_EQ(saves.SaveSettings(), "");
    // Saves each module once more, so the one with "throw=save" fails a second time. The list
    // below still holds a single save fault, because the same kind is told once per module.
    const std::string text = DesktopToText(*desktop);
    EXPECT_NE(text.find("in_testsource.dll|10|10|" + source.Id() + "|"), std::string::npos) << text;
    EXPECT_NE(text.find("|level=250\r\n"), std::string::npos) << text;
    // Adds a fifth module just to destroy it, so four must be left afterwards. The fault of
    // "throw=open" happened before stderr was captured, which is why err is not searched for it.
    desktop->DestroyModule(Faulty("throw=destroy"));
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(opens.Faulted());
    EXPECT_EQ(faults.faults,
              (std::vector<std::string>{
                  "Fault Source: The module \"Fault Source\" (in_testfault.dll) failed in open: std::runtime_error: test fault in open",
                  "Fault Source: The module \"Fault Source\" (in_testfault.dll) failed in keyboard: std::runtime_error: test fault in keyboard",
                  "Fault Source: The module \"Fault Source\" (in_testfault.dll) failed in save: std::runtime_error: test fault in save",
                  "Fault Source: The module \"Fault Source\" (in_testfault.dll) failed in destroy: std::runtime_error: test fault in destroy",
              }));
    EXPECT_EQ(desktop->Modules().size(), 4u) << "a module whose destroy throws is gone all the same";
    EXPECT_EQ(Occurrences(err, "failed in destroy"), 1u) << err;
}

TEST_F(ModuleFaults, RunAgainForgetsTheFaultsSoTheNextIsToldAgain) {
    TModule& faulty = Faulty("throw=action");
    testing::internal::CaptureStderr();
    desktop->Process();
    desktop->Process();
    faulty.RunAgain();
    EXPECT_FALSE(faulty.Faulted());
    EXPECT_EQ(faulty.FaultHint(), "");
    desktop->Process();
    testing::internal::GetCapturedStderr();
    // Three passes failed, but two faults were told: one for the first two passes and one for the
    // pass after RunAgain. The count starts afresh as well, so the hint equals the bare message.
    EXPECT_EQ(faults.faults.size(), 2u);
    EXPECT_EQ(faulty.FaultHint(), faulty.Faults().Faults().front().Message);
}

TEST_F(ModuleFaults, AFaultInsideAComponentMarksTheComponentOnTheDesktop) {
    // A program folder of its own, with a component that holds the fault source.
    fwtest::TempFolder folder{"fw-faults-"};
    std::filesystem::create_directories(folder / "module");
    std::filesystem::create_directories(folder / "component");
    std::filesystem::copy_file(ModulePath("in_testfault.dll"), folder / "module/in_testfault.dll");
    {
        // This catalog and desktop serve just to write the component file. The file must exist
        // before the second catalog runs Discover(), or faulty.fwc would not be found there.
        TCatalog modulesOnly(folder.Path() + "/");
        modulesOnly.Discover();
        TStandardHost inner(settings, modulesOnly);
        TDesktop parts(inner);
        parts.AddModule(10, true, "5", "in_testfault.dll", 10).OpenSettings("throw=action");
        SaveToXmlFile(parts, folder / "component/faulty.fwc", DesktopXmlRoot);
    }
    TCatalog withComponent(folder.Path() + "/");
    withComponent.Discover();
    TStandardHost outer(settings, withComponent);
    TDesktop shown(outer, &faults);
    TModule& component = shown.AddModule(10, true, "1", "faulty.fwc", 10);
    testing::internal::CaptureStderr();
    shown.Process();
    shown.Process();
    const std::string err = testing::internal::GetCapturedStderr();

    const std::string message = "The module \"Fault Source\" (in_testfault.dll) in the component \"faulty.fwc\" failed "
                                "in action: std::runtime_error: test fault in action";
    EXPECT_EQ(faults.faults, std::vector<std::string>{"faulty.fwc: " + message});
    EXPECT_EQ(Occurrences(err, message), 1u) << err;
    EXPECT_TRUE(component.Faulted());
    // Two passes failed, yet the component's hint has no "(2 times)", unlike the hint of a module
    // that failed itself. The port names the component as the place, and the message names the
    // module within it.
    EXPECT_EQ(component.FaultHint(), message);
    component.RunAgain();
    EXPECT_FALSE(component.Faulted());
    // For a component, Data holds the desktop inside it. The cast is right for this kind of module
    // alone; other modules keep data of their own there.
    const TDesktop& inside = *static_cast<TDesktop*>(component.Rec()->Data);
    EXPECT_FALSE(inside.Modules().front()->Faulted()) << "running a component again runs its inside again";
}

TEST_F(ModuleFaults, TheWatchdogNamesACallThatHasNotReturnedAndTheModuleTellsItOnReturn) {
    TModule& slow = Faulty("sleep=800");
    // The three times must stay in this order: the limit of 100 ms passes first, the observer
    // looks at 400 ms, and the call returns at 800 ms. The wide gaps keep a slow machine from
    // changing the outcome.
    TWatchdog watchdog(std::chrono::milliseconds(100));
    std::string seenMeanwhile;
    std::thread observer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        seenMeanwhile = DescribeCurrentCall();
    });
    testing::internal::CaptureStderr();
    desktop->Process();
    const std::string err = testing::internal::GetCapturedStderr();
    observer.join();

    EXPECT_EQ(seenMeanwhile, "the module \"Fault Source\" (in_testfault.dll) in action");
    // The call lasts about eight times the limit, but the watchdog reports it once, not once per
    // limit passed.
    EXPECT_EQ(Occurrences(err, "The module \"Fault Source\" (in_testfault.dll) has not returned from action for 0.1 s"), 1u)
        << err;
    ASSERT_EQ(faults.faults.size(), 1u);
    EXPECT_NE(faults.faults[0].find("did not return from action for several seconds"), std::string::npos);
    EXPECT_TRUE(slow.Faulted());
    // Once the call has returned, no module is named any more; a crash in the host's own code
    // would otherwise be blamed on the last module called.
    EXPECT_EQ(DescribeCurrentCall(), "");
}

TEST_F(ModuleFaults, ACrashTellsWhichModuleWasInWhichCallOnStderrAndInTheNote) {
#ifdef _WIN32
    GTEST_SKIP() << "the dying child finds the parent's folder through getppid, which Windows lacks";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying child runs this test again from the start: both must name one folder.
    const bool child = !GTEST_FLAG_GET(internal_run_death_test).empty();
    // The child's parent is the test process, so both arrive at the same number: with process id
    // 4711 the parent takes getpid() and the child getppid(), and both use "fw-crash-4711".
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fw-crash-" + std::to_string(child ? getppid() : getpid()));
    // Removes the folder however the test is left, also after a failed ASSERT. The error_code
    // overload keeps the destructor from throwing. The child holds an empty path, so it cannot
    // remove the note its parent is about to read.
    struct Removed {
        std::filesystem::path path;
        ~Removed() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    } removed{child ? std::filesystem::path() : folder};
    TModule& crasher = Faulty("crash=1,after=2");
    // The id is taken in the parent, but the message and the note come from the child, which built
    // its own desktop. The test therefore needs both runs to give the module the same id.
    const std::string id = crasher.Id();
    // Ended by the signal, or by a sanitizer's handler that ours hands it on to.
    auto ended = [](int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0); };
    // The handler is installed inside the statement, which runs in the child alone, so the test
    // process keeps its own signal handling. There are two passes because "after=2" holds the
    // crash back.
    EXPECT_EXIT(
        {
            InstallCrashHandler(folder.string());
            SetCrashNoteShow("/shows/stage.fwd");
            desktop->Process();
            desktop->Process();
        },
        ended, "segmentation fault \\(signal 11\\) in the module \"in_testfault.dll\" \\(id " + id + "\\) during action");

    std::optional<TCrashNote> note = TakeCrashNote(folder.string());
    ASSERT_TRUE(note);
    EXPECT_EQ(note->ModuleId, id);
    EXPECT_EQ(note->FileName, "in_testfault.dll");
    EXPECT_EQ(note->Component, "");
    EXPECT_EQ(note->Call, "action");
    EXPECT_EQ(note->Show, "/shows/stage.fwd");
    EXPECT_EQ(note->Signal, SIGSEGV);
    EXPECT_FALSE(TakeCrashNote(folder.string())) << "a note is taken once";
#endif
}

TEST_F(ModuleFaults, ADesktopCanBeOpenedWithoutTheModuleACrashNoteNamed) {
    // Source output 1 into the pass-through, output 2 past it into the sink.
    TModule& source = Add("in_testsource.dll");
    TModule& pass = Add("p_testpass.dll");
    TModule& sink = Add("out_testsink.dll");
    Link(source, 1, pass, 1);
    Link(pass, 1, sink, 1);
    Link(source, 2, sink, 2);
    const std::string skipped = pass.Id(), text = DesktopToText(*desktop),
                      xml = BuildXml(*desktop, DesktopXmlRoot, false);
    fwtest::TempFolder folder{"fw-skip-"};
    const std::string xmlFile = folder / "show.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded. Binary mode keeps the line ends as they are in the string.
    std::ofstream(xmlFile, std::ios::binary) << xml;
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "text" : "xml");
        TDesktop again(*host);
        // Set before loading, because the module is left out while the desktop is read, not
        // removed afterwards.
        again.SkipModuleId = skipped;
        if (form == 0)
            EXPECT_TRUE(LoadFromText(again, text));
        else
            LoadFromXmlFile(again, xmlFile, DesktopXmlRoot);
        ASSERT_EQ(again.Modules().size(), 2u);
        TModule& a = *again.Modules()[0];
        TModule& b = *again.Modules()[1];
        EXPECT_EQ(a.FileName(), "in_testsource.dll");
        EXPECT_EQ(b.FileName(), "out_testsink.dll");
        // Output 1 led to the skipped module and must end up free, not joined to what came after
        // it. Output 2 went straight to the sink and must keep its target, although the sink has
        // moved from third place to second.
        EXPECT_FALSE(a.Output(1).IsLinked());
        EXPECT_EQ(a.Output(2).TargetModule(), &b);
        EXPECT_EQ(a.Output(2).TargetInput(), 2);
        EXPECT_FALSE(b.Input(1).IsLinked());
    }
}

} // namespace
