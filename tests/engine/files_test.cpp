// File masks, file listing and the command line.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/app/commandline.h"
#include "platform/files.h"
#include "../common/temp_folder.h"

namespace fs = std::filesystem;

// The whole name has to fit, so "in_fader.dll.bak" fails. A star may stand for nothing, as in
// "_.dll", while a question mark needs exactly one character, so "ac" does not fit "a?c".
TEST(MatchesMask, WildcardsAndCase) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    } cases[] = {
        {"in_fader.dll", "*_*.dll", true},   {"infader.dll", "*_*.dll", false},
        {"_.dll", "*_*.dll", true},          {"in_fader.dll.bak", "*_*.dll", false},
        {"BASS.DLL", "*.dll", true},         {"show.lua", "*.lua", true},
        {"show.luac", "*.lua", false},       {"a.fwc", "*.fwc", true},
        {"abc", "a?c", true},                {"ac", "a?c", false},
        {"a_b_c.dll", "*_*.dll", true},      {"", "*", true},
        {"x", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::MatchesMask(c.name, c.mask), c.matches) << c.name << " " << c.mask;
}

TEST(ListFiles, SortedRegularFilesOnly) {
    fwtest::TempFolder folder{"fw-listfiles-"};
    const fs::path& dir = folder.Dir();
    // A folder whose name fits the mask, so that a listing which goes by name alone would return
    // it.
    fs::create_directories(dir / "sub_dir.dll");
    // b_x.dll is made before a_y.dll, so creation order differs from the expected one. The last
    // two names each miss one part of the mask: the underscore or the extension.
    for (const char* name : {"b_x.dll", "a_y.dll", "c.dll", "d_z.txt"}) std::ofstream(dir / name) << "";
    EXPECT_EQ(fw::ListFiles(dir.string(), "*_*.dll"), (std::vector<std::string>{"a_y.dll", "b_x.dll"}));
    EXPECT_TRUE(fw::ListFiles((dir / "missing").string(), "*").empty());
}

TEST(CommandLine, SwitchesThenDesktopFile) {
    struct Case {
        std::vector<std::string> args;
        bool minimized;
        std::string file;
    } cases[] = {
        {{}, false, ""},
        {{"/m", "show.fwd"}, true, "/prog/show.fwd"},
        {{"/M"}, true, ""},
        {{"/x"}, false, ""},
        {{"-m", "/shows/a.fwd"}, true, "/shows/a.fwd"},
        {{"--minimized", "sub/a.fwd"}, true, "sub/a.fwd"},
        {{"show.fwd", "/m"}, false, "/prog/show.fwd"}, // switches only come first
        {{"/tmp/x.fwd"}, false, "/tmp/x.fwd"},          // a path, not a switch
    };
    for (const Case& c : cases) {
        // The folder goes in front of a bare file name, while a name with a slash, such as
        // "sub/a.fwd", stays as given. The unknown "/x" is dropped and not taken for a file.
        fw::TCommandLine line = fw::ParseCommandLine(c.args, "/prog/");
        EXPECT_EQ(line.Minimized, c.minimized);
        EXPECT_EQ(line.DesktopFile, c.file);
    }
}
