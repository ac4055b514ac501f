// flarewave-cli run with faulty modules beside a healthy chain: the show goes on at its pace,
// each fault is told once, and Ctrl+C or SIGTERM end the run even while a module never returns.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../common/temp_folder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

const char* const Header = "-- flarewave=1.0\n-- title=t\n-- caption=c\n-- output1=Out\n";
// A table that grows at every pass by a string of 64 KB, and takes no time doing it.
const char* const Grow = "t = t or {}\n"
                         "s = s or '................................................................'\n"
                         "if #s < 65536 then s = s .. s end\n"
                         "t[#t + 1] = s .. #t\n"
                         "bridge = #t\n";

// The tool in a program folder of its own, with stderr read as it comes.
class ToolRun {
public:
    // Forks and runs the tool with stdout and stderr on one pipe, so output_ holds both in the
    // order they were written. If no pipe can be made, pid_ and out_ stay -1 and the destructor
    // has nothing to do.
    ToolRun(const fs::path& folder, const std::vector<std::string>& args) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        // Taken before the fork, so Took includes the tool's startup.
        started_ = Clock::now();
        pid_ = fork();
        if (pid_ == 0) {
            dup2(pipeEnds[1], 1);
            dup2(pipeEnds[1], 2);
            // Descriptors 1 and 2 now carry the pipe, so the original ends are no longer needed in
            // the child.
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            // Set after the fork, so the environment of the test process stays as it was.
            setenv("FLAREWAVE_CONFIG_DIR", (folder / "config").c_str(), 1);
            setenv("FWTEST_LOG_FILE", (folder / "modules.log").c_str(), 1);
            std::vector<std::string> all{(folder / "flarewave-cli").string()};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            // The pointers lead into the strings of all, which must not change again before execv.
            for (std::string& arg : all) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            // Reached only when execv fails. _exit leaves without running the exit handlers and
            // buffer flushes copied from the test process; 127 is what a shell reports for a
            // command it cannot find.
            _exit(127);
        }
        // As long as the parent kept this end open, Wait would never see the end of the output.
        close(pipeEnds[1]);
        out_ = pipeEnds[0];
    }
    ~ToolRun() {
        // A failed ASSERT leaves the test before Wait, so a tool still running is killed and
        // reaped here.
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (out_ >= 0) close(out_);
    }

    // Reads what came until the text appears or the time is up.
    bool Await(const std::string& text, std::chrono::milliseconds within) {
        const auto until = Clock::now() + within;
        // The search covers everything read so far, so text that came earlier or was split over
        // two reads is found. The end of the output also gives false, without waiting for the time
        // to run out.
        while (output_.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    void Signal(int number) { kill(pid_, number); }
    // The exit status, or 128 + the signal that ended it.
    int Wait() {
        // Reads to the end of the output before waitpid: a tool blocked on a full pipe could not
        // exit.
        while (ReadSome(-1)) {
        }
        int status = 0;
        waitpid(pid_, &status, 0);
        ended_ = true;
        took_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    const std::string& Output() const { return output_; }
    std::chrono::milliseconds Took() const { return took_; }

private:
    bool ReadSome(int timeoutMs) {
        pollfd wanted{out_, POLLIN, 0};
        // A timeout of -1 waits without limit. Timeout, end of output and read error all give
        // false, and the callers do not tell them apart.
        if (poll(&wanted, 1, timeoutMs) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        output_.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    bool ended_ = false;
    std::string output_;
    Clock::time_point started_;
    std::chrono::milliseconds took_{};
};

size_t LinesEqualTo(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    size_t count = 0;
    // The comparison is made before the addition, so each matching line adds 1. Only whole lines
    // count, not lines that merely contain the text.
    for (std::string each; std::getline(in, each);) count += each == line;
    return count;
}

size_t LinesStartingWith(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    size_t count = 0;
    // Searching backwards from position 0 can match only at the start of the line.
    for (std::string each; std::getline(in, each);) count += each.rfind(start, 0) == 0;
    return count;
}

// A desktop text file: module lines, then per module its output links ("" unlinked).
std::string Desktop(const std::vector<std::string>& modules, const std::vector<std::vector<std::string>>& links) {
    // The n-th entry of links belongs to the n-th module. One module "m" with two unlinked outputs
    // gives the lines "Flarewave|1.0", "1", "m", "2" and two empty ones; a module without outputs
    // gives just "0".
    std::string text = "Flarewave|1.0\r\n" + std::to_string(modules.size()) + "\r\n";
    for (const std::string& module : modules) text += module + "\r\n";
    for (const auto& outputs : links) {
        text += std::to_string(outputs.size()) + "\r\n";
        for (const std::string& link : outputs) text += link + "\r\n";
    }
    return text;
}

class CliFaults : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"module", "lua", "config"}) fs::create_directories(folder / sub);
        const fs::path program = FW_TEST_PROGRAM_DIR;
        fs::copy_file(program / "flarewave-cli", folder / "flarewave-cli");
        for (const char* module : {"in_testsource.dll", "p_testpass.dll", "out_testsink.dll", "in_testfault.dll"})
            fs::copy_file(program / "module" / module, folder / "module" / module);
    }
    std::string Log() const { return fwtest::ReadText(temp / "modules.log"); }

    fwtest::TempFolder temp{"fw-cli-faults-"};
    const fs::path& folder = temp.Dir();
};

TEST_F(CliFaults, TwoHundredPassesBesideEveryKindOfFaultKeepTheHealthyChainAndTellEachFaultOnce) {
    // The cap is low so that the runaway state reaches it within the run.
    temp.Write("config/registry.reg", "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n\"ScriptMemoryCap\"=dword:00000002\n");
    temp.Write("lua/loop.lua", std::string(Header) + "while true do end\n");
    temp.Write("lua/late.lua", std::string(Header) + "n = (n or 0) + 1\nif n > 100 then while true do end end\nbridge = n\n");
    temp.Write("lua/grow.lua", std::string(Header) + Grow);
    temp.Write("lua/bytecode.lua", std::string("\x1bLJ\x02\x0a\x00\x01\x02", 8));
    temp.Write("lua/error.lua", std::string(Header) + "bridge = 5\nbridge = nothing + 1\n");
    temp.Write("show.fwd", Desktop({"in_testfault.dll|10|10|1|||,||throw=action",
                               "loop.lua|10|60|2|||,||",
                               "late.lua|10|110|3|||,||",
                               "grow.lua|10|160|4|||,||",
                               "bytecode.lua|10|210|5|||,||",
                               "error.lua|10|260|6|||,||",
                               "in_testsource.dll|200|10|7|||,||level=200",
                               "p_testpass.dll|200|60|8|||,||",
                               "out_testsink.dll|200|110|9|||,||tag=healthy"},
                              {{""}, {""}, {""}, {""}, {}, {""}, {"7|1", "", ""}, {"8|1"}, {}}));
    ToolRun run(folder, {"run", (folder / "show.fwd").string(), "--passes", "200"});
    ASSERT_EQ(run.Wait(), 0) << run.Output();
    const std::string& out = run.Output();

    // At the interval of 10 ms, with room for a loaded machine, but far from a stopped show.
    EXPECT_LT(run.Took(), std::chrono::seconds(8)) << out;
    EXPECT_NE(out.find("200 passes over 9 modules"), std::string::npos) << out;
    EXPECT_EQ(LinesStartingWith(Log(), "healthy: action in=1 out=0"), 200u);
    const std::string stopped = " It runs again when its file changes, or by Run Module Again.";
    for (const std::string& told : std::vector<std::string>{
             "The module \"Fault Source\" (in_testfault.dll) failed in action: std::runtime_error: test fault in action",
             "The Lua script \"loop.lua\" was stopped: one call took more than 2 ms." + stopped,
             "The Lua script \"late.lua\" was stopped: one call took more than 2 ms." + stopped,
             "The Lua script \"grow.lua\" was stopped: its state grew past 2 MB." + stopped,
             "Warning: The LUA file \"bytecode.lua\" is byte code, which is not run: only Lua source text is.",
             "The Lua script \"error.lua\" failed: error.lua:6: attempt to perform arithmetic on global 'nothing' "
             "(a nil value)",
         })
        EXPECT_EQ(LinesEqualTo(out, told), 1u) << told << "\n" << out;
    // Repeats are counted, not told again.
    EXPECT_NE(out.find("test fault in action (200 times in all)"), std::string::npos) << out;
    EXPECT_NE(out.find("(a nil value) (201 times in all)"), std::string::npos) << out;
}

TEST_F(CliFaults, CtrlCAndSigtermEndARunAlsoWhileAModuleCallNeverReturns) {
    temp.Write("healthy.fwd", Desktop({"in_testsource.dll|10|10|1|||,||"}, {{"", "", ""}}));
    {
        ToolRun run(folder, {"run", (folder / "healthy.fwd").string(), "--default-settings"});
        ASSERT_TRUE(run.Await("settings: defaults", std::chrono::seconds(10))) << run.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const auto sent = Clock::now();
        run.Signal(SIGINT);
        EXPECT_EQ(run.Wait(), 0) << run.Output();
        EXPECT_LT(Clock::now() - sent, std::chrono::seconds(2));
        EXPECT_NE(run.Output().find(" passes over 1 modules"), std::string::npos) << run.Output();
    }
    temp.Write("hang.fwd", Desktop({"in_testfault.dll|10|10|1|||,||sleep=600000,after=3"}, {{""}}));
    ToolRun run(folder, {"run", (folder / "hang.fwd").string(), "--default-settings"});
    const std::string named = "The module \"Fault Source\" (in_testfault.dll) has not returned from action for 3 s";
    ASSERT_TRUE(run.Await(named, std::chrono::seconds(20))) << run.Output();
    const auto sent = Clock::now();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 128 + SIGTERM) << run.Output();
    EXPECT_LT(Clock::now() - sent, std::chrono::seconds(6));
    EXPECT_NE(run.Output().find("flarewave-cli: interrupted, but the module \"Fault Source\" (in_testfault.dll) in "
                                "action has not returned; ending without it."),
              std::string::npos)
        << run.Output();
}

} // namespace
