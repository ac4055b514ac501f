/*
 * Checks the SmallPort driver's page, installer commands and start-up question, and the system
 * code beneath them. The first tests set errors and states by hand in FakeServiceManager and let
 * FakeProgramRunner record what would be run. The flag SmallPortQuery ties commands and question
 * together: a yes sets it, the question stays away while it is set, and a command clears it.
 * Outside Windows, further tests run real shell scripts from temporary folders in place of the
 * installer and systemctl. On Windows the last test asks the real service control manager.
 */
#include "engine/hardware/smallport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <fstream>

#include "engine/core/settings.h"
#include "fake_smallport.h"
#include "../common/temp_folder.h"

namespace fw {
namespace {

using fwtest::FakeProgramRunner;
using fwtest::FakeServiceManager;

// The tests set no path themselves, so this must match the path the fake service manager reports.
const std::string DriverPath = "C:\\WINDOWS\\system32\\drivers\\smport.sys";

// The page offers Install while the driver's path cannot be read and Repair once it can. The &
// marks the letter that serves as the keyboard shortcut.
const char* const InstallAuto = "&Install driver (auto start)";
const char* const InstallManual = "&Install driver (manual start)";
const char* const RepairAuto = "R&epair driver (auto start)";
const char* const RepairManual = "R&epair driver (manual start)";

// Path and state are asked separately and can fail separately, so each has its own error; 0 means
// the query succeeded.
struct PageCase {
    const char* name;
    uint32_t pathError, stateError, state;
    TSmallPortPage expected;
};

// Error 1060 on the path becomes the "not found" text, while the other errors show their number.
// Without a path neither state label appears, and remove, start and stop are off. With one, a
// paused driver counts as stopped and can be started; the two pending states count as running and
// can be stopped.
TEST(SmallPort, PageShowsWhatTheServiceManagerTells) {
    // Location; started, stopped label shown; the install captions; remove, start, stop enabled.
    const TSmallPortPage stopped{DriverPath, false, true, RepairAuto, RepairManual, true, true, false};
    const TSmallPortPage running{DriverPath, true, false, RepairAuto, RepairManual, true, false, true};
    const PageCase cases[] = {
        {"not installed", 1060, 1060, 0,
         {"(smport.sys not found)", false, false, InstallAuto, InstallManual, false, false, false}},
        {"manager unreachable", 1722, 1722, 0,
         {"(error 1722)", false, false, InstallAuto, InstallManual, false, false, false}},
        {"access denied", 5, 5, 0, {"(error 5)", false, false, InstallAuto, InstallManual, false, false, false}},
        {"stopped", 0, 0, ServiceStopped, stopped},
        {"paused", 0, 0, ServicePaused, stopped},
        {"running", 0, 0, ServiceRunning, running},
        {"start pending", 0, 0, ServiceStartPending, running},
        {"pause pending", 0, 0, ServicePausePending, running},
        // The path was readable but the state is not: a failed state query reads as stopped.
        {"state refused", 0, 5, ServiceRunning, stopped},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager services;
        services.pathError = c.pathError;
        services.stateError = c.stateError;
        services.state = c.state;
        EXPECT_EQ(QuerySmallPortPage(services), c.expected);
        // The loop has no fixed count: however often the page asks, it must ask for this one
        // service.
        for (const std::string& name : services.asked) EXPECT_EQ(name, "Smport");
    }
}

// LastError speaks of the latest query only: 1722 after the failed state query, 0 once the path
// was read, then the path's own error. A failed state query returns ServiceStopped and a failed
// path query an empty string, so only LastError tells a failure from a driver that is really
// stopped.
TEST(SmallPort, EachQueryKeepsItsOwnError) {
    FakeServiceManager services;
    services.Installed(ServiceRunning);
    services.stateError = 1722;
    TSmallPort port(services);
    EXPECT_EQ(port.DriverHandle(), TSmallPort::InvalidHandle);
    EXPECT_EQ(port.QueryServiceState(), ServiceStopped);
    EXPECT_EQ(port.LastError(), 1722u);
    EXPECT_EQ(port.QueryDriverPath(), DriverPath);
    EXPECT_EQ(port.LastError(), 0u);
    services.pathError = ErrorServiceDoesNotExist;
    EXPECT_EQ(port.QueryDriverPath(), "");
    EXPECT_EQ(port.LastError(), ErrorServiceDoesNotExist);
}

// Each command becomes one run of the installer with a single word as its argument. The program
// folder is put straight before the file name, so it has to end in a slash.
TEST(SmallPort, CommandsRunTheInstallerFromTheProgramFolderAndClearTheQuery) {
    const std::pair<TSmallPortCommand, const char*> words[] = {{TSmallPortCommand::InstallAuto, "installauto"},
                                                               {TSmallPortCommand::InstallManual, "installmanual"},
                                                               {TSmallPortCommand::Remove, "remove"},
                                                               {TSmallPortCommand::Start, "start"},
                                                               {TSmallPortCommand::Stop, "stop"}};
    for (const auto& [command, word] : words) {
        SCOPED_TRACE(word);
        FakeServiceManager services;
        FakeProgramRunner runner;
        TFlarewaveSettings settings{TFlarewaveSettings::NoRegistry{}};
        // Set beforehand so that the clearing can be seen; it happens for all five commands,
        // Remove included.
        settings.SmallPortQuery = true;
        RunSmallPortCommand(settings, {&services, &runner, "/opt/flarewave/"}, command, 42);
        EXPECT_FALSE(settings.SmallPortQuery);
        // An ASSERT, because the first run is read right after it.
        ASSERT_EQ(runner.runs.size(), 1u);
        const TProgramRun& run = runner.runs[0];
#ifdef _WIN32
        EXPECT_EQ(run.Program, "/opt/flarewave/smport.exe");
#else
        EXPECT_EQ(run.Program, "/opt/flarewave/smport");
#endif
        EXPECT_EQ(run.Arguments, std::vector<std::string>{word});
        EXPECT_EQ(run.WorkingFolder, "/opt/flarewave/");
        EXPECT_EQ(run.Limit, std::chrono::milliseconds(5000));
        EXPECT_FALSE(run.KillAfterLimit); // a slow installer is left to finish
        EXPECT_EQ(run.OwnerWindow, 42u);
    }
}

// query is the flag before the rule runs and queryAfter the flag left behind. asked tells whether
// the question was put, and opens is what the rule returns; answer matters only if it was asked.
struct RuleCase {
    const char* name;
    bool query;
    uint32_t stateError, state;
    bool answer;
    bool asked, opens, queryAfter;
};

// The question needs three things: a clear flag, a state query that succeeds, and a driver that is
// stopped or paused. Yes sets the flag and returns true. No leaves it clear, so the next start
// asks again.
TEST(SmallPort, StartUpRuleAsksWhileAnInstalledDriverIsNotRunning) {
    const RuleCase cases[] = {
        {"answered before", true, 0, ServiceStopped, true, false, false, true},
        {"running", false, 0, ServiceRunning, true, false, false, false},
        {"stopped, yes", false, 0, ServiceStopped, true, true, true, true},
        {"stopped, no", false, 0, ServiceStopped, false, true, false, false},
        {"paused, yes", false, 0, ServicePaused, true, true, true, true},
        {"not installed", false, ErrorServiceDoesNotExist, 0, true, false, false, false},
        {"unreachable", false, ErrorServiceManagerUnreachable, 0, true, false, false, false},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeServiceManager services;
        services.stateError = c.stateError;
        services.state = c.state;
        TFlarewaveSettings settings{TFlarewaveSettings::NoRegistry{}};
        settings.SmallPortQuery = c.query;
        std::vector<std::string> questions;
        bool opens = ApplySmallPortStartUpRule(settings, services, [&](const std::string& q) {
            questions.push_back(q);
            return c.answer;
        });
        EXPECT_EQ(opens, c.opens);
        EXPECT_EQ(settings.SmallPortQuery, c.queryAfter);
        // Must hold before the text is read, since the list is empty when nothing was asked.
        ASSERT_EQ(questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(questions[0], "The SmallPort driver is required for using some modules, but it isn't running."
                                    "\r\n\r\nWould you like to go to the configuration dialog to adjust its settings?");
        }
    }
}

// The first call asks and the second is silent because yes set the flag. The command clears it, so
// the third call depends on the driver: running leaves the count at 1, stopped raises it to 2.
TEST(SmallPort, AfterYesTheQuestionReturnsOnlyWhenACommandLeftTheDriverStopped) {
    for (uint32_t stateAfterStart : {ServiceRunning, ServiceStopped}) {
        SCOPED_TRACE(stateAfterStart);
        FakeServiceManager services;
        FakeProgramRunner runner;
        runner.effect = [&](const TProgramRun& run) {
            // Plays the installer's part: the state changes during the run, after the rule has
            // already found the driver stopped.
            if (run.Arguments[0] == "start") services.state = stateAfterStart;
        };
        TFlarewaveSettings settings{TFlarewaveSettings::NoRegistry{}};
        int asked = 0;
        // The comma counts the question first and then returns true as the answer.
        auto yes = [&](const std::string&) { return ++asked, true; };
        EXPECT_TRUE(ApplySmallPortStartUpRule(settings, services, yes));
        EXPECT_FALSE(ApplySmallPortStartUpRule(settings, services, yes)); // the next start: not again
        RunSmallPortCommand(settings, {&services, &runner, "/p/"}, TSmallPortCommand::Start);
        ApplySmallPortStartUpRule(settings, services, yes);
        EXPECT_EQ(asked, stateAfterStart == ServiceRunning ? 1 : 2);
    }
}

// ---- the POSIX layer under the service manager and the installer

#ifndef _WIN32

void WriteScript(const std::string& path, const std::string& body) {
    // The stream is a temporary, so the script is written out and closed before it is made
    // executable and run.
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
}

// No shell may stand between RunProgram and the program. One would split "two words", replace *
// with file names and carry out the touch command.
TEST(SmallPortProgram, ArgumentsReachTheProgramAsTheyStandInItsFolder) {
    fwtest::TempFolder folder("fw-smallport-");
    const std::string log = folder / "log.txt";
    // "$@" keeps every argument whole and the brackets show where each begins and ends. The first
    // line of the log is the working folder.
    WriteScript(folder / "smport", "pwd > '" + log + "'\nfor a in \"$@\"; do echo \"[$a]\" >> '" + log + "'; done\n");
    TProgramRun run;
    run.Program = folder / "smport";
    run.Arguments = {"start", "two words", "$(touch hacked); `id`", "*"};
    run.WorkingFolder = folder.Path();
    TProgramResult result = RunProgram(run);
    EXPECT_TRUE(result.Started);
    EXPECT_TRUE(result.Finished);
    EXPECT_EQ(result.ExitCode, 0);
    EXPECT_EQ(fwtest::ReadText(log), folder.Path() + "\n[start]\n[two words]\n[$(touch hacked); `id`]\n[*]\n");
    // A relative touch would have made the file here, in the working folder.
    EXPECT_FALSE(std::filesystem::exists(folder / "hacked"));
}

// The two failures can be told apart: a program that overruns its limit has Started without
// Finished, while one that is missing has not Started and leaves the system's error in StartError.
TEST(SmallPortProgram, TheWaitEndsAtTheLimitAndAMissingProgramDoesNothing) {
    fwtest::TempFolder folder("fw-smallport-");
    WriteScript(folder / "slow", "sleep 5\n");
    TProgramRun run;
    run.Program = folder / "slow";
    run.Limit = std::chrono::milliseconds(100);
    auto start = std::chrono::steady_clock::now();
    TProgramResult result = RunProgram(run);
    // Three seconds lie between the limit of 100 ms and the script's sleep of 5 s. That leaves
    // room for a slow machine, yet waiting for the script to end would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(result.Started);
    EXPECT_FALSE(result.Finished);

    run.Program = folder / "missing";
    result = RunProgram(run);
    EXPECT_FALSE(result.Started);
    EXPECT_EQ(result.StartError, ENOENT);
}

TEST(SmallPortProgram, TheInstallerOfTheProgramFolderGetsTheCommandWord) {
    fwtest::TempFolder folder("fw-smallport-");
    const std::string log = folder / "log.txt";
    // The script appends, so the log holds both runs and shows their order.
    WriteScript(folder / "smport", "echo \"$PWD $*\" >> '" + log + "'\n");
    FakeServiceManager services;
    TSmallPortSystem system{&services, &SystemProgramRunner(), folder.Path() + "/"};
    RunSmallPortTool(system, TSmallPortCommand::InstallManual);
    RunSmallPortTool(system, TSmallPortCommand::Stop);
    EXPECT_EQ(fwtest::ReadText(log), folder.Path() + " installmanual\n" + folder.Path() + " stop\n");
    // Without an installer nothing happens, and nothing is thrown.
    fwtest::TempFolder empty("fw-smallport-");
    // The result is not looked at; an exception would fail the test.
    RunSmallPortTool({&services, &SystemProgramRunner(), empty.Path() + "/"}, TSmallPortCommand::Start);
}

// state and path are compared only where error is 0.
struct SystemdCase {
    const char* name;
    std::string script; // what the stand-in systemctl does
    uint32_t error;
    uint32_t state;
    std::string path;
};

// A unit that is not found counts as missing although systemctl itself succeeds. An active but
// frozen unit is paused, and a failed one is stopped. The path comes from path= in ExecStart, or
// from FragmentPath when ExecStart is empty; with neither it stays empty. Output without the
// expected properties is invalid data, and a script that sleeps past the limit gives the timeout.
TEST(SmallPortSystemd, AnswersMapOntoTheServiceManagersCodes) {
    // The lines serve as printf's format: the doubled backslash reaches the shell as \n, which
    // printf turns into a line break. A percent sign or a single quote in them would break the
    // script.
    auto show = [](const std::string& lines) { return "printf '" + lines + "'\n"; };
    const SystemdCase cases[] = {
        {"not installed", show("LoadState=not-found\\nActiveState=inactive\\nFreezerState=running\\nExecStart=\\nFragmentPath=\\n"),
         ErrorServiceDoesNotExist, 0, ""},
        {"running", show("LoadState=loaded\\nActiveState=active\\nFreezerState=running\\n"
                         "ExecStart={ path=/usr/lib/smport/smportd ; argv[]=/usr/lib/smport/smportd -f ; ignore_errors=no }\\n"
                         "FragmentPath=/etc/systemd/system/smport.service\\n"),
         0, ServiceRunning, "/usr/lib/smport/smportd"},
        {"stopped, no ExecStart", show("LoadState=loaded\\nActiveState=inactive\\nExecStart=\\nFragmentPath=/etc/systemd/system/smport.service\\n"),
         0, ServiceStopped, "/etc/systemd/system/smport.service"},
        {"failed", show("LoadState=loaded\\nActiveState=failed\\n"), 0, ServiceStopped, ""},
        {"frozen", show("LoadState=loaded\\nActiveState=active\\nFreezerState=frozen\\n"), 0, ServicePaused, ""},
        {"activating", show("LoadState=loaded\\nActiveState=activating\\n"), 0, ServiceStartPending, ""},
        {"no systemd", "echo 'System has not been booted with systemd as init system (PID 1).' >&2\nexit 1\n",
         ErrorServiceManagerUnreachable, 0, ""},
        {"garbage", show("Hello\\n"), ErrorInvalidData, 0, ""},
        {"hangs", "sleep 5\n", ErrorServiceRequestTimeout, 0, ""},
    };
    for (const SystemdCase& c : cases) {
        SCOPED_TRACE(c.name);
        fwtest::TempFolder folder("fw-systemd-");
        const std::string args = folder / "args.txt";
        // The arguments are noted before the case's own commands, so they are there even if the
        // script then fails or hangs.
        WriteScript(folder / "systemctl", "echo \"$*\" > '" + args + "'\n" + c.script);
        // The limit of 300 ms must be enough for the short scripts and stay well below the 5 s of
        // the hanging one.
        auto manager = MakeSystemdServiceManager(folder / "systemctl", std::chrono::milliseconds(300));
        uint32_t state = 0;
        EXPECT_EQ(manager->QueryState("Smport", state), c.error);
        std::string path;
        EXPECT_EQ(manager->QueryBinaryPath("Smport", path), c.error);
        if (c.error == 0) {
            EXPECT_EQ(state, c.state);
            EXPECT_EQ(path, c.path);
        }
        // Each call overwrites the file, so this is the command line of the path query. The --
        // ends the options, so the unit name after it cannot be taken for one.
        EXPECT_EQ(fwtest::ReadText(args),
                  "show --no-pager --property=LoadState,ActiveState,FreezerState,ExecStart,FragmentPath -- smport.service\n");
    }
    uint32_t state = 0;
    // A systemctl that cannot be started gives the same error as one that finds no systemd.
    EXPECT_EQ(MakeSystemdServiceManager("/nonexistent/systemctl")->QueryState("Smport", state),
              ErrorServiceManagerUnreachable);
}

// A good name is put in lower case and given the ending .service. A leading dash, a space, a
// semicolon, a slash or an empty name gives no unit at all.
TEST(SmallPortSystemd, OnlyUnitNamesReachSystemctl) {
    EXPECT_EQ(UnitOfService("Smport"), "smport.service");
    EXPECT_EQ(UnitOfService("getty@tty1"), "getty@tty1.service");
    for (const char* bad : {"", "-H", "a b", "x;y", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(UnitOfService(bad), "");
        uint32_t state = 0;
        // The error shows that nothing was run: /bin/false exits with 1, which by the cases above
        // would point to an unreachable manager.
        EXPECT_EQ(MakeSystemdServiceManager("/bin/false")->QueryState(bad, state), ErrorServiceDoesNotExist);
    }
}

#endif

} // namespace
} // namespace fw

#ifdef _WIN32
// The service control manager itself (Wine's in CI).
TEST(SmallPortServiceControlManager, AMissingServiceIsError1060ForBothQueries) {
    uint32_t state = 0;
    std::string path = "unchanged";
    EXPECT_EQ(fw::SystemServiceManager().QueryState("FlarewaveNoSuchService", state), 1060u);
    EXPECT_EQ(fw::SystemServiceManager().QueryBinaryPath("FlarewaveNoSuchService", path), 1060u);
    // A failed query must leave the caller's string as it was.
    EXPECT_EQ(path, "unchanged");
}
#endif
