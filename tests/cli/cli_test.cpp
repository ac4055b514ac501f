// flarewave-cli run as a user runs it: from a program folder, reading what lies beside it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../common/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test starts the command-line tool as a child process and judges it by its exit status and
// the text it prints. A test builds a command line, RunCli runs it through the shell and hands
// back a Result, and the assertions search that output for fragments. The catalog tests run the
// tool from the test program folder or from a temporary copy. The fixture tests first write
// desktop files into a folder of their own, pass the paths on the command line, and read back what
// the tool or the test extensions wrote there.
struct Result {
    int status;
    std::string output;
};

// The tool reads the user's settings: unless a test names a store, every run gets an empty one,
// so the user's own cannot change what the tests see.
const struct NoUserSettings : fwtest::TempFolder {
    NoUserSettings() : TempFolder("fw-cli-no-settings-") { ::setenv("FLAREWAVE_CONFIG_DIR", Path().c_str(), 1); }
} noUserSettings;

// A status of -1 means that no exit code was obtained, either because the pipe could not be opened
// or because the child did not exit normally. Exit codes are never negative, so the two cannot be
// confused.
Result RunCli(const std::string& command) {
    Result result{-1, ""};
    // Standard error is folded into the pipe, so error messages can be searched for in the same
    // string as ordinary output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // The loop has read to end of file by now, so the child cannot be stuck on a full pipe while
    // pclose waits for it.
    int status = pclose(pipe);
    // pclose returns a packed wait status, not the exit code, so a plain comparison with 2 would
    // fail until WEXITSTATUS has unpacked it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The menu section of the report: from its heading to the blank line after it.
std::string MenuSection(const std::string& report) {
    // A report without the heading gives an empty section, in which a search for a caption finds
    // nothing.
    size_t start = report.find("Main menu");
    if (start == std::string::npos) return "";
    size_t end = report.find("\n\n", start);
    return report.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(CliCatalog, ListsEntriesMenusAndSkippedFilesOfItsProgramFolder) {
    Result r = RunCli(std::string(FW_TEST_PROGRAM_DIR) + "/flarewave-cli catalog");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("  in_compin.dll  component input  (built in)\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  testdlop.dll  dlop  "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("  in_testempty.dll  module  "), std::string::npos) << r.output;
    std::string menus = MenuSection(r.output);
    // Groups and captions in menu order; the empty-description module has no item.
    EXPECT_NE(menus.find("&Input\n  Test\n    Host  ["), std::string::npos) << menus;
    // find returns npos, the largest size_t, for a missing text, so these order checks fail when
    // the caption on the left is absent.
    EXPECT_LT(menus.find("    Keys  ["), menus.find("    Test Source  ["));
    EXPECT_LT(menus.find("&Input"), menus.find("&Process"));
    EXPECT_LT(menus.find("&Process"), menus.find("&Output"));
    EXPECT_NE(menus.find("&DLOP\n    testdlop.dll  ["), std::string::npos) << menus;
    EXPECT_EQ(menus.find("in_testempty.dll"), std::string::npos) << menus;
    EXPECT_NE(r.output.find("in_testnoinit.dll: no init"), std::string::npos) << r.output;
}

TEST(CliCatalog, FindsAPluginBuiltFromTheRecordLayoutAlone) {
    fwtest::TempFolder temp{"fw-cli-foreign-"};
    const fs::path& folder = temp.Dir();
    fs::create_directories(folder / "module");
    fs::copy_file(fs::path(FW_TEST_PROGRAM_DIR) / "flarewave-cli", folder / "flarewave-cli");
    fs::copy_file(FW_FOREIGN_PLUGIN, folder / "module" / "x_y.dll");

    Result r = RunCli((folder / "flarewave-cli").string() + " catalog");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string menus = MenuSection(r.output);
    EXPECT_NE(menus.find("&Output\n  Meters\n    Foreign Meter  [" + (folder / "module" / "x_y.dll").string() + "]"),
              std::string::npos)
        << r.output;
}

TEST(CliCatalog, UnknownCommandShowsUsage) {
    Result r = RunCli(std::string(FW_TEST_PROGRAM_DIR) + "/flarewave-cli frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("usage: flarewave-cli"), std::string::npos);
}

} // namespace

namespace {

// A desktop of the test modules: a source feeding a pass-through feeding a sink.
const char* const Chain = "Flarewave|1.0\r\n3\r\n"
                          "in_testsource.dll|10|10|1|||,||level=200\r\n"
                          "p_testpass.dll|100|10|2|||255,Through||\r\n"
                          "out_testsink.dll|200|10|3||2|,||\r\n"
                          "3\r\n1|1\r\n\r\n\r\n1\r\n2|2\r\n0\r\n";

class CliFiles : public ::testing::Test {
protected:
    static Result Cli(const std::string& args) { return RunCli(std::string(FW_TEST_PROGRAM_DIR) + "/flarewave-cli " + args); }
    // The same, with every line the test extensions log gathered in calls.
    Result CliLogged(const std::string& args, std::string& calls) const {
        const std::string log = folder / "calls.log";
        Result r = RunCli("FWTEST_LOG_FILE=" + log + " " + std::string(FW_TEST_PROGRAM_DIR) + "/flarewave-cli " + args);
        calls = fwtest::ReadText(log);
        return r;
    }
    // Runs the desktop for that many passes, which the tool must tell it ran over that many
    // modules; the extensions' calls in calls.
    void RunPasses(const std::string& desktop, int passes, int modules, std::string& calls) const {
        Result r = CliLogged("run " + folder.Write("show.fwd", desktop) + " --passes " + std::to_string(passes), calls);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(std::to_string(passes) + " passes over " + std::to_string(modules) + " modules"),
                  std::string::npos)
            << r.output;
    }
    fwtest::TempFolder folder{"fw-cli-"};
    const fs::path& dir = folder.Dir();
};

TEST_F(CliFiles, RunsTheGivenNumberOfPasses) {
    std::string calls;
    RunPasses(Chain, 5, 3, calls);
}

TEST_F(CliFiles, ACorruptFileOrAMissingExtensionEndsTheRunWithAnError) {
    struct Case {
        const char* bytes;
        const char* message;
    } cases[] = {
        {"Flarewave|1.0\r\n2\r\np_testpass.dll\r\n", "Error: Corrupt file: missing module specification!"},
        {"Flarewave|1.0\r\n1\r\nin_nowhere.dll\r\n1\r\n\r\n", "depends on the \"in_nowhere.dll\" extension"},
        {"<?xml version=\"1.0\"?>\r\n<flarewavedesktop><module", "error reading the XML"},
    };
    for (const Case& c : cases) {
        Result r = Cli("run " + folder.Write("bad.fwd", c.bytes) + " --passes 1");
        EXPECT_NE(r.status, 0) << c.bytes;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
    Result missing = Cli("run " + (dir / "none.fwd").string());
    EXPECT_NE(missing.status, 0);
}

TEST_F(CliFiles, ConvertsBetweenTheTextFormAndXmlWithoutLoss) {
    std::string text = folder.Write("chain.fwd", Chain);
    Result toXml = Cli("convert " + text + " " + (dir / "chain.xml").string());
    ASSERT_EQ(toXml.status, 0) << toXml.output;
    std::string xml = fwtest::ReadText(folder / "chain.xml");
    EXPECT_NE(xml.find("<flarewavedesktop"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<title>Through</title>"), std::string::npos) << xml;
    Result back = Cli("convert " + (dir / "chain.xml").string() + " " + (dir / "back.fwd").string());
    ASSERT_EQ(back.status, 0) << back.output;
    EXPECT_EQ(fwtest::ReadText(folder / "back.fwd"), Chain);
}

} // namespace

namespace {

TEST_F(CliFiles, ARunServesTheScenesAndProgramsModulesAskFor) {
    struct Case {
        const char* requests;
        const char* state;
    } cases[] = {
        {"scene,once", "program 0 \"First\", scene 1 \"B\""}, // opening recalled the first
        {"scene,program,once", "program 1 \"Second\", scene none"},
    };
    for (const Case& c : cases) {
        std::string desktop = folder.Write("show.fwd", std::string("Flarewave|1.0\r\n2\r\np_testscene.dll|10|10|1|||,||level=1\r\n"
                                                             "in_testhost.dll|10|100|2|||,||") +
                                                     c.requests + "\r\n1\r\n\r\n1\r\n\r\n");
        folder.Write("show.fwp", "\r\n0\r\n1\r\n");
        folder.Write("show.000", "First|0\r\nA|0|-1\r\n1|level=11\r\n\r\nB|0|-1\r\n1|level=12\r\n\r\n");
        folder.Write("show.001", "Second|0\r\n");
        Result r = Cli("run " + desktop + " --passes 20");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_NE(r.output.find(c.state), std::string::npos) << c.requests << "\n" << r.output;
    }
}

} // namespace

namespace {

// A source feeding input 2 of the test DLOP at level 200, which the DLOP gets as 11.
const char* const ToDlop = "Flarewave|1.0\r\n2\r\n"
                           "in_testsource.dll|10|10|1|||,||level=200\r\n"
                           "testdlop.dll|10|200|2|||,||\r\n"
                           "3\r\n1|2\r\n\r\n\r\n0\r\n";

TEST_F(CliFiles, ARunDrivesADlopAndSendsOnlyTheLevelsThatChange) {
    std::string calls;
    ASSERT_NO_FATAL_FAILURE(RunPasses(ToDlop, 5, 2, calls));

    // The source's lines are mixed in: keep the DLOP's, from its creation on.
    size_t created = calls.find("open level=200\n");
    ASSERT_NE(created, std::string::npos) << calls;
    std::string dlop;
    for (size_t at = created; (at = calls.find('\n', at)) != std::string::npos && at + 1 < calls.size();) {
        std::string line = calls.substr(at + 1, calls.find('\n', at + 1) - at - 1);
        ++at;
        for (const char* call : {"init", "getname", "getnch", "datain ", "about", "done"})
            if (line.rfind(call, 0) == 0) dlop += line + "\n";
    }
    EXPECT_EQ(dlop, "init\ngetname\ngetnch\ndatain 1 0\ndatain 2 0\ndatain 3 0\ndatain 4 0\n"
                    "datain 2 11\ndone\n");
}

// A source at level 300 into a Lua script that leaves the value as it is, and on into a sink.
const char* const ThroughLua = "Flarewave|1.0\r\n3\r\n"
                               "in_testsource.dll|10|10|1|||,||level=300\r\n"
                               "test_script.lua|100|10|2|||,||\r\n"
                               "out_testsink.dll|200|10|3|||,||\r\n"
                               "3\r\n1|1\r\n\r\n\r\n"
                               "8\r\n2|1\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"
                               "0\r\n";

TEST_F(CliFiles, ARunCarriesValuesThroughALuaScript) {
    std::string calls;
    ASSERT_NO_FATAL_FAILURE(RunPasses(ThroughLua, 3, 3, calls));
    EXPECT_NE(calls.find("action in=1 out=0 li=1|| lo= avg=300"), std::string::npos) << calls;
}

} // namespace
