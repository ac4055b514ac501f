// flarewave-cli run as a user runs it: from a program folder, reading what lies beside it.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

struct Result {
    int status;
    std::string output;
};

Result RunCli(const std::string& command) {
    Result result{-1, ""};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// The menu section of the report: from its heading to the blank line after it.
std::string MenuSection(const std::string& report) {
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
    EXPECT_LT(menus.find("    Keys  ["), menus.find("    Test Source  ["));
    EXPECT_LT(menus.find("&Input"), menus.find("&Process"));
    EXPECT_LT(menus.find("&Process"), menus.find("&Output"));
    EXPECT_NE(menus.find("&DLOP\n    testdlop.dll  ["), std::string::npos) << menus;
    EXPECT_EQ(menus.find("in_testempty.dll"), std::string::npos) << menus;
    EXPECT_NE(r.output.find("in_testnoinit.dll: no init"), std::string::npos) << r.output;
}

TEST(CliCatalog, FindsAPluginBuiltFromTheRecordLayoutAlone) {
    fs::path folder = fs::temp_directory_path() / "fw-cli-foreign";
    fs::remove_all(folder);
    fs::create_directories(folder / "module");
    fs::copy_file(fs::path(FW_TEST_PROGRAM_DIR) / "flarewave-cli", folder / "flarewave-cli");
    fs::copy_file(FW_FOREIGN_PLUGIN, folder / "module" / "x_y.dll");

    Result r = RunCli((folder / "flarewave-cli").string() + " catalog");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string menus = MenuSection(r.output);
    EXPECT_NE(menus.find("&Output\n  Meters\n    Foreign Meter  [" + (folder / "module" / "x_y.dll").string() + "]"),
              std::string::npos)
        << r.output;
    fs::remove_all(folder);
}

TEST(CliCatalog, UnknownCommandShowsUsage) {
    Result r = RunCli(std::string(FW_TEST_PROGRAM_DIR) + "/flarewave-cli frobnicate");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.output.find("usage: flarewave-cli"), std::string::npos);
}

} // namespace
