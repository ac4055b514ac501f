// flarewave-cli run plays a show with the settings the window keeps, and never writes them.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../common/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The status stays -1 when the command could not be started or did not exit normally.
struct RunResult {
    int status = -1;
    std::string output;
    std::chrono::milliseconds took{};
};

// The tool with its settings in folder, stdout and stderr together.
RunResult RunWithSettings(const fs::path& folder, const std::string& args) {
    // The variable is set for this one command only. The folder is quoted but args reaches the
    // shell as it is, so spaces split it and a path inside it must not contain any.
    std::string command = "FLAREWAVE_CONFIG_DIR='" + folder.string() + "' " + FW_TEST_PROGRAM_DIR +
                          "/flarewave-cli " + args + " 2>&1";
    RunResult run;
    auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    // The output has been read to its end by now, so the tool cannot be stuck on a full pipe while
    // pclose waits for it.
    int status = pclose(pipe);
    run.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A source feeding a pass-through feeding a sink.
const char* const Chain = "Flarewave|1.0\r\n3\r\n"
                          "in_testsource.dll|10|10|1|||,||level=200\r\n"
                          "p_testpass.dll|100|10|2|||,||\r\n"
                          "out_testsink.dll|200|10|3|||,||\r\n"
                          "3\r\n1|1\r\n\r\n\r\n1\r\n2|1\r\n0\r\n";

// A store as the window leaves it, with what a rewrite would change: a legacy value the window
// converts and deletes, a value of another type, a comment, and LF line ends.
const char* const Store = "REGEDIT4\n\n"
                          "; kept by hand\n"
                          "[HKEY_CURRENT_USER\\Software\\Flarewave]\n"
                          "\"Interval\"=dword:00000014\n"
                          "\"DisplayDMXValues\"=dword:00000001\n"
                          "\"Note\"=\"text\"\n";

class CliSettings : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "config");
        folder.Write("chain.fwd", Chain);
    }

    fwtest::TempFolder folder{"fw-cli-settings-"};
    const fs::path& dir = folder.Dir();
};

TEST_F(CliSettings, ARunTakesTheIntervalFromTheStoreAndLeavesTheStoreAsItWas) {
    const fs::path store = dir / "config" / "registry.reg";
    std::ofstream(store, std::ios::binary) << Store;
    // An old stamp, so a rewrite within the same clock tick would still show.
    fs::last_write_time(store, fs::last_write_time(store) - std::chrono::hours(1));
    const fs::file_time_type stamp = fs::last_write_time(store);

    struct Case {
        const char* options;
        std::string settings;
        const char* report;
    } cases[] = {
        {"--passes 10", "settings: " + store.string() + "\n", "10 passes over 3 modules, 20 ms apart\n"},
        {"--passes 10 --default-settings", "settings: defaults\n", "10 passes over 3 modules, 10 ms apart\n"},
        {"--default-settings --passes 10", "settings: defaults\n", "10 passes over 3 modules, 10 ms apart\n"},
    };
    for (const Case& c : cases) {
        RunResult r = RunWithSettings(dir / "config", "run " + (dir / "chain.fwd").string() + " " + c.options);
        EXPECT_EQ(r.status, 0) << c.options << "\n" << r.output;
        EXPECT_NE(r.output.find(c.settings), std::string::npos) << c.options << "\n" << r.output;
        EXPECT_NE(r.output.find(c.report), std::string::npos) << c.options << "\n" << r.output;
        EXPECT_EQ(fwtest::ReadText(store.string()), Store) << c.options;
        EXPECT_EQ(fs::last_write_time(store), stamp) << c.options;
        EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir / "config"), {}), std::vector<fs::path>{store})
            << c.options << ": nothing new beside the store";
    }
    // The clock keeps the stored pause: ten of them cannot pass in less than 200 ms.
    RunResult slow = RunWithSettings(dir / "config", "run " + (dir / "chain.fwd").string() + " --passes 10");
    EXPECT_GE(slow.took.count(), 200) << slow.output;
}

TEST_F(CliSettings, AnUnreadableStoreGivesTheDefaultsAndAWarning) {
    // Reading a folder as a file fails for every user, while permission bits would not stop root.
    fs::create_directories(dir / "config" / "registry.reg"); // a folder where the file belongs
    RunResult r = RunWithSettings(dir / "config", "run " + (dir / "chain.fwd").string() + " --passes 3");
    // The run must still succeed: unreadable settings cost a warning, not the show.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Flarewave: the settings could not be read: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("settings: defaults\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("3 passes over 3 modules, 10 ms apart\n"), std::string::npos) << r.output;
    // The folder is still there, so the tool did not put a new store in its place.
    EXPECT_TRUE(fs::is_directory(dir / "config" / "registry.reg"));
}

TEST_F(CliSettings, NoStoreMeansTheDefaultsAndMakesNone) {
    RunResult r = RunWithSettings(dir / "config", "run " + (dir / "chain.fwd").string() + " --passes 2");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("settings: defaults\n"), std::string::npos) << r.output;
    // Even the default settings must not be written out as a new store.
    EXPECT_TRUE(fs::is_empty(dir / "config"));
}

// Help that was asked for exits with 0, a wrong command line with 2. The two wrong ones are an
// option that does not exist and --passes without its number; the same usage line is expected in
// all three cases.
TEST_F(CliSettings, HelpAndAWrongOptionShowTheUsageWithTheOption) {
    struct Case {
        std::string args;
        int status;
    } cases[] = {
        {"--help", 0},
        {"run " + (dir / "chain.fwd").string() + " --settings", 2},
        {"run " + (dir / "chain.fwd").string() + " --passes", 2},
    };
    for (const Case& c : cases) {
        RunResult r = RunWithSettings(dir / "config", c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.output.find("flarewave-cli run FILE [--passes N] [--default-settings]"), std::string::npos)
            << c.args << "\n" << r.output;
    }
}

} // namespace
