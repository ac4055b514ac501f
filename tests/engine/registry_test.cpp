/*
 * Checks the registry store, which holds DWORD values under named keys, and the function that
 * replaces a file in one step. The store tests open a key with some access, write or delete
 * values, then mostly open the key again to see what reached the store itself. Outside Windows
 * they also write the store's text file by hand and compare its bytes after a rewrite. The file
 * tests look at the target and its folder after a success, a failed write and a kill. Tests that
 * touch the disk work in temporary folders of their own, so they can run in any order.
 */
#include "platform/atomic_file.h"
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "../common/temp_folder.h"
#ifndef _WIN32
#include "../common/file_size_limit.h"
#endif

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace fw {
namespace {

// Each test's own folder, named for the suite.
struct TempFolder : fwtest::TempFolder {
    TempFolder() : fwtest::TempFolder("fw-registry-") {}
};
using fwtest::ReadText;

// Binary mode lets "\r\n" and NUL bytes reach the file unchanged. The stream is a temporary, so
// the file is closed when the statement ends and a store opened next sees the whole text. The
// callers are compiled only outside Windows, hence maybe_unused.
[[maybe_unused]] void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

using Status = RegistryDword::Status;
// The path carries no root: in the file the same key appears as
// [HKEY_CURRENT_USER\Software\Flarewave].
constexpr const char* Key = "Software\\Flarewave";

// Opens the key for writing, writes the values in this order and closes it, which flushes.
void WriteDwords(RegistryStore& store, std::initializer_list<std::pair<const char*, uint32_t>> values) {
    auto key = store.Open(Key, RegistryAccess::WriteCreate);
    for (auto [name, value] : values) key->WriteDword(name, value);
}

// The value is compared whatever the status is, so rows with Missing or WrongType expect 0.
struct ExpectedDword {
    const char* name;
    Status status;
    uint32_t value;
};

// What the key reads for each name; a value of another type exists too.
void ExpectDwords(RegistryStore& store, std::initializer_list<ExpectedDword> expected) {
    auto key = store.Open(Key, RegistryAccess::Read);
    // A failed ASSERT leaves only this helper, not the test that called it; it is here to keep the
    // null key from being used below.
    ASSERT_NE(key, nullptr);
    for (const ExpectedDword& e : expected) {
        SCOPED_TRACE(e.name);
        RegistryDword read = key->ReadDword(e.name);
        EXPECT_EQ(read.status, e.status);
        EXPECT_EQ(read.value, e.value);
        EXPECT_EQ(key->ValueExists(e.name), e.status != Status::Missing);
    }
}

TEST(RegistryStore, KeyIsCreatedOnlyWhenOpenedForWriting) {
    TempFolder temp;
    RegistryStore store(temp / "cfg");
    // These opens come before the first one for writing, so the folder check after them shows that
    // neither access creates anything, not even the store's folder.
    EXPECT_EQ(store.Open(Key, RegistryAccess::Read), nullptr);
    EXPECT_EQ(store.Open(Key, RegistryAccess::QuerySet), nullptr);
    EXPECT_FALSE(fs::exists(temp / "cfg"));

    store.Open(Key, RegistryAccess::WriteCreate); // closing without values still creates the key
    EXPECT_NE(store.Open(Key, RegistryAccess::Read), nullptr);
    EXPECT_NE(store.Open(Key, RegistryAccess::QuerySet), nullptr);
    EXPECT_EQ(store.Open("Software\\Other", RegistryAccess::Read), nullptr);
}

TEST(RegistryStore, ValuesRoundTripAndCloseFlushes) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    {
        // The key lives in its own block because nothing here calls Flush: the values reach the
        // store when the block ends, before ExpectDwords opens the key again.
        auto key = store.Open(Key, RegistryAccess::WriteCreate);
        key->WriteDword("Interval", 10);
        key->WriteDword("Big", 0xffffffffu);
        key->WriteDword("Zero", 0);
        key->WriteDword("Interval", 11); // a value set twice keeps its place
        EXPECT_EQ(key->ReadDword("Interval").value, 11u); // the key sees its own values at once
    }
    // Names compare without regard to case, so "INTERVAL" finds the value written as "Interval".
    // "Zero" and "Absent" both read as 0, and only the status tells a stored 0 from a missing
    // value.
    ExpectDwords(store, {{"Interval", Status::Found, 11},
                         {"INTERVAL", Status::Found, 11},
                         {"Big", Status::Found, 0xffffffffu},
                         {"Zero", Status::Found, 0},
                         {"Absent", Status::Missing, 0}});
}

TEST(RegistryStore, DeleteValueReportsWhetherItTookEffect) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    WriteDwords(store, {{"A", 1}, {"B", 2}});
    // QuerySet access is enough to delete a value. The key stays open during the checks, so the
    // fresh reader below proves that a delete reaches the store at once, without a flush or a
    // close.
    auto key = store.Open(Key, RegistryAccess::QuerySet);
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(key->DeleteValue("A"));
    EXPECT_FALSE(key->ValueExists("A"));
    EXPECT_FALSE(store.Open(Key, RegistryAccess::Read)->ValueExists("A")); // gone from the store itself
    EXPECT_FALSE(key->DeleteValue("A"));
    EXPECT_FALSE(key->DeleteValue("Never"));

    // The two refusals differ: on a key opened for reading, DeleteValue returns false as it does
    // for a missing value, while WriteDword throws. The last check confirms that B still holds 2.
    auto reader = store.Open(Key, RegistryAccess::Read);
    EXPECT_FALSE(reader->DeleteValue("B"));
    EXPECT_THROW(reader->WriteDword("B", 3), std::logic_error);
    EXPECT_EQ(store.Open(Key, RegistryAccess::Read)->ReadDword("B").value, 2u);
}

TEST(RegistryStore, FlushKeepsWhatOtherKeysWroteMeanwhile) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    // Both keys are opened before either one writes, so the first knows nothing of "FromSecond".
    // Its flush has to merge its own changes into what the store holds by then; writing back the
    // state seen at opening would lose the second key's value.
    auto first = store.Open(Key, RegistryAccess::WriteCreate);
    auto second = store.Open(Key, RegistryAccess::WriteCreate);
    second->WriteDword("FromSecond", 2);
    second->Flush();
    first->WriteDword("FromFirst", 1);
    first->Flush();
    auto key = store.Open(Key, RegistryAccess::Read);
    EXPECT_EQ(key->ReadDword("FromFirst").value, 1u);
    EXPECT_EQ(key->ReadDword("FromSecond").value, 2u);
}

#ifndef _WIN32

TEST(RegistryStore, FileIsWrittenInRegedit4Form) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    // The expected file keeps the order of writing and gives each DWORD as eight lower-case hex
    // digits, so 10 becomes 0000000a. A quote or backslash inside a name gets a backslash in front
    // of it, and the read at the end shows that this is undone again.
    WriteDwords(store, {{"Interval", 10}, {"Big", 0xfffffffeu}, {"Odd \"name\\", 1}});
    EXPECT_EQ(store.Location(), temp / "registry.reg");
    EXPECT_EQ(ReadText(store.Location()), "REGEDIT4\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Flarewave]\n"
                                          "\"Interval\"=dword:0000000a\n"
                                          "\"Big\"=dword:fffffffe\n"
                                          "\"Odd \\\"name\\\\\"=dword:00000001\n"
                                          "\n");
    EXPECT_EQ(store.Open(Key, RegistryAccess::Read)->ReadDword("Odd \"name\\").value, 1u);
}

TEST(RegistryStore, RewriteKeepsOtherKeysOtherTypesAndForeignLines) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    // The text mixes what a rewrite must carry along: a comment before the first key, another key
    // with a value of the same name, values of other types, a hex value continued on a second
    // line, and a line that is no value at all. Its CRLF line ends come out as LF.
    WriteText(store.Location(), "REGEDIT4\r\n"
                                "; written by hand\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
                                "\"Interval\"=dword:00000005\r\n"
                                "\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Flarewave]\r\n"
                                "\"Name\"=\"some text\"\r\n"
                                "\"Blob\"=hex:01,02,\\\r\n"
                                "  03,04\r\n"
                                "\"Interval\"=dword:00000001\r\n"
                                "this line is damaged\r\n"
                                "@=\"default\"\r\n");
    {
        auto key = store.Open(Key, RegistryAccess::WriteCreate);
        // The empty name stands for the key's default value, which the file writes as @. All three
        // values exist but are not DWORDs, so reading them reports WrongType rather than Missing.
        for (const char* name : {"Name", "Blob", ""}) {
            SCOPED_TRACE(name);
            EXPECT_TRUE(key->ValueExists(name));
            EXPECT_EQ(key->ReadDword(name).status, Status::WrongType);
        }
        EXPECT_EQ(key->ReadDword("Interval").value, 1u);
        // "Interval" exists and is changed where it stands, between the blob and the damaged line;
        // "New" has no line yet and goes to the end of this key's section.
        key->WriteDword("Interval", 10);
        key->WriteDword("New", 7);
        // The key is closed right after this flush, and the file is compared only after that, so
        // closing must not add the values a second time.
        key->Flush();
    }
    EXPECT_EQ(ReadText(store.Location()), "REGEDIT4\n"
                                          "\n"
                                          "; written by hand\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                          "\"Interval\"=dword:00000005\n"
                                          "\n"
                                          "[HKEY_CURRENT_USER\\Software\\Flarewave]\n"
                                          "\"Name\"=\"some text\"\n"
                                          "\"Blob\"=hex:01,02,\\\n"
                                          "  03,04\n"
                                          "\"Interval\"=dword:0000000a\n"
                                          "this line is damaged\n"
                                          "@=\"default\"\n"
                                          "\"New\"=dword:00000007\n"
                                          "\n");
    EXPECT_EQ(store.Open("Software\\Other", RegistryAccess::Read)->ReadDword("Interval").value, 5u);
}

TEST(RegistryStore, DamagedLinesAreSkipped) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    // The first header lacks its closing bracket and opens no key, so "Early" belongs to none; the
    // later header matches Key although its case differs. The piece that starts with a NUL byte
    // needs the s suffix, because as a plain literal it would count as an empty string.
    WriteText(store.Location(), std::string("REGEDIT4\n"
                                            "[HKEY_CURRENT_USER\\Software\\Flarewave\n"
                                            "\"Early\"=dword:00000001\n"
                                            "[]\n"
                                            "[hkey_current_user\\software\\FLAREWAVE]\n"
                                            "\"Unclosed=dword:00000002\n"
                                            "\"NoEquals\"dword:00000003\n"
                                            "\"Spaced\" = dword:00000004\n"
                                            "\"Short\"=dword:\n"
                                            "\"Long\"=dword:123456789\n"
                                            "\"NotHex\"=dword:0000000g\n"
                                            "\"Hex4\"=hex(4):2a,00,00,00\n"
                                            "\"Hex4Short\"=hex(4):2a,00\n"
                                            "\"Good\"=dword:0000002A  \n") +
                                    "\0\xff\xfe garbage\n"s +
                                    "\"Tail\"=hex:01,\\\n");
    // A line whose name or equals sign is malformed gives no value at all, whereas a good name
    // with bad data exists with the wrong type: no digits, nine digits or a letter beyond f. The
    // four bytes of hex(4) are read lowest first, so 2a,00,00,00 is 0x2a, or 42; two bytes are too
    // few. Spaces after "Good" do no harm.
    ExpectDwords(store, {{"Early", Status::Missing, 0}, {"Unclosed", Status::Missing, 0},
                         {"NoEquals", Status::Missing, 0}, {"Spaced", Status::Missing, 0},
                         {"Short", Status::WrongType, 0}, {"Long", Status::WrongType, 0},
                         {"NotHex", Status::WrongType, 0}, {"Hex4", Status::Found, 42},
                         {"Hex4Short", Status::WrongType, 0}, {"Good", Status::Found, 42},
                         {"Tail", Status::WrongType, 0}});

    // None of these texts holds a complete header for the key, so opening it for reading gives
    // null instead of an exception, even for an empty file or stray bytes. In the last one the
    // text after the closing bracket spoils the header.
    for (const std::string& text : {std::string(), std::string("REGEDIT4\n"), "\0\xff["s,
                                    std::string("[HKEY_CURRENT_USER\\Software\\Flarewave]x\n")}) {
        WriteText(store.Location(), text);
        EXPECT_EQ(store.Open(Key, RegistryAccess::Read), nullptr) << text;
    }
}

// A hex value whose last line ends in a backslash goes on only over lines that hold bytes: what
// follows is read as written, kept once, and a second rewrite changes nothing.
TEST(RegistryStore, HexContinuationStopsWhereTheBytesStop) {
    const std::string key = "[HKEY_CURRENT_USER\\Software\\Flarewave]\n";
    // 0x14 is 20, the number that each pass below writes back. The line therefore keeps its exact
    // text through the rewrites and can be searched for as it stands.
    const std::string interval = "\"Interval\"=dword:00000014\n";
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"a value next", key + "\"Blob\"=hex:01,02,\\\n" + interval},
        {"after a continuation", key + "\"Blob\"=hex:01,\\\n  02,03,\\\n" + interval},
        {"a blank line next", key + "\"Blob\"=hex:01,\\\n\n" + interval},
        {"the default value next", key + "\"Blob\"=hex:01,\\\n@=dword:00000003\n" + interval},
        {"another key next", key + interval + "\"Blob\"=hex(2):41,00,\\\n[HKEY_CURRENT_USER\\Software\\Other]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        RegistryStore store(temp.Path());
        WriteText(store.Location(), "REGEDIT4\n\n" + c.text);
        std::string first;
        // The second pass reads the file that the first one wrote. "Splash" is new in the first
        // pass and gets a line; in the second it is already there, so both passes must end with
        // the same bytes.
        for (int pass = 0; pass < 2; ++pass) {
            auto opened = store.Open(Key, RegistryAccess::WriteCreate);
            EXPECT_EQ(opened->ReadDword("Interval").value, 20u) << "pass " << pass;
            // The blob stays a value of another type even though its last line promises bytes that
            // never come.
            EXPECT_EQ(opened->ReadDword("Blob").status, Status::WrongType);
            opened->WriteDword("Interval", 20);
            opened->WriteDword("Splash", 1);
            opened->Flush();
            if (pass == 0) first = ReadText(store.Location());
        }
        std::string second = ReadText(store.Location());
        EXPECT_EQ(second, first);
        size_t at = second.find(interval);
        EXPECT_NE(at, std::string::npos) << second;
        EXPECT_EQ(second.find("\"Interval\"", at + 1), std::string::npos) << second; // not written twice
        // Each line of the starting text that isn't blank must still be found up to its line end,
        // so neither the unfinished hex lines nor what follows them may be dropped or joined.
        std::istringstream lines(c.text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(line.empty() || second.find(line + "\n") != std::string::npos) << line;
    }
    // The loop doesn't look at two of the values that follow an unfinished blob, so they are read
    // here from the text as first written: the default value with 3 in it, and the header that
    // opens another key.
    TempFolder temp;
    RegistryStore store(temp.Path());
    WriteText(store.Location(), "REGEDIT4\n\n" + cases[3].text);
    EXPECT_EQ(store.Open(Key, RegistryAccess::Read)->ReadDword("").value, 3u);
    WriteText(store.Location(), "REGEDIT4\n\n" + cases[4].text);
    EXPECT_NE(store.Open("Software\\Other", RegistryAccess::Read), nullptr);
}

TEST(RegistryStore, UnusableStoreThrowsNamingIt) {
    TempFolder temp;
    WriteText(temp / "file", "not a folder");
    RegistryStore blockedFolder(temp / "file");
    // Opening for writing succeeds although the store's folder is really a plain file; the failure
    // shows only at the flush, and its message has to contain the path.
    auto key = blockedFolder.Open(Key, RegistryAccess::WriteCreate);
    key->WriteDword("A", 1);
    try {
        key->Flush();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(temp / "file"), std::string::npos) << e.what();
    }

    // A folder in the place of the store's file is there but can't be read as a file. That throws,
    // unlike a store without a file, where opening for reading gives null.
    fs::create_directory(temp / "registry.reg");
    RegistryStore folderAsFile(temp.Path());
    EXPECT_THROW(folderAsFile.Open(Key, RegistryAccess::Read), std::runtime_error);
}

// Sets or clears environment variables for one scope.
class EnvironmentGuard {
public:
    // A variable that was not set before is removed again rather than set to an empty string,
    // since code that reads the environment can tell the two apart.
    ~EnvironmentGuard() {
        for (auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }
    void Set(const std::string& name, const char* value) {
        // Only the first Set of a name saves the old value; a second one would otherwise record
        // the test's own value as the original. The text is copied because a later setenv may
        // invalidate the pointer from getenv.
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    // The value from before the first Set, by name; nullopt means that the variable did not exist.
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(RegistryStore, DefaultFolderFollowsEnvironment) {
    struct Case {
        const char* configDir;
        const char* xdg;
        const char* home;
        const char* folder;
    };
    // The first usable variable wins. FLAREWAVE_CONFIG_DIR is taken as it is, while
    // XDG_CONFIG_HOME gets /Flarewave added and HOME gets /.config/Flarewave. In the third case
    // the empty folder and the relative XDG path are both passed over, which leaves HOME.
    for (const Case& c : {Case{"/cfg", "/xdg", "/home/u", "/cfg"},
                          Case{nullptr, "/xdg", "/home/u", "/xdg/Flarewave"},
                          Case{"", "relative", "/home/u", "/home/u/.config/Flarewave"},
                          Case{nullptr, nullptr, "/home/u", "/home/u/.config/Flarewave"}}) {
        // Made anew for each case, so the real environment is back before the next case starts.
        EnvironmentGuard env;
        env.Set("FLAREWAVE_CONFIG_DIR", c.configDir);
        env.Set("XDG_CONFIG_HOME", c.xdg);
        env.Set("HOME", c.home);
        EXPECT_EQ(RegistryStore::DefaultFolder(), c.folder);
        EXPECT_EQ(RegistryStore().Folder(), c.folder);
    }
}

#endif

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    TempFolder temp;
    const std::string path = temp / "desk.fwd";
    WriteFileAtomically(path, "old");
    // The s suffix keeps the NUL byte and what follows it; a plain literal would end at "new", and
    // the test would miss a writer that stops at the first NUL.
    WriteFileAtomically(path, "new\0data"s);
    EXPECT_EQ(ReadText(path), "new\0data"s);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1);

    try {
        // The missing parent folder is not created. The error must name the path the caller gave,
        // so that the user can tell which file failed.
        WriteFileAtomically(temp / "missing/desk.fwd", "x");
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(temp / "missing/desk.fwd"), std::string::npos) << e.what();
    }
}

#ifndef _WIN32

TEST(WriteFileAtomically, KeepsLinksAndPermissions) {
    TempFolder temp;
    const std::string target = temp / "target.reg";
    WriteFileAtomically(target, "old");
    ::chmod(target.c_str(), 0640);
    fs::create_symlink(target, temp / "link.reg");

    // The write goes through the link: the link stays a link, and the file it points to gets the
    // new contents while keeping its mode of 0640. Simply renaming a new file over the path would
    // replace the link itself.
    WriteFileAtomically(temp / "link.reg", "new");
    EXPECT_TRUE(fs::is_symlink(temp / "link.reg"));
    EXPECT_EQ(ReadText(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

using fwtest::RunWithFileSizeLimit;

TEST(WriteFileAtomically, FullDiskOrKillLeavesTheOldFile) {
    TempFolder temp;
    const std::string path = temp / "registry.reg";
    WriteFileAtomically(path, "old contents");
    const std::string big(1 << 20, 'x');

    // With false, going over the limit makes the write fail in the child instead of killing it.
    // The lambda reports through its exit code, because a failed check inside the child would not
    // reach this process.
    int status = RunWithFileSizeLimit(false, [&] {
        try {
            WriteFileAtomically(path, big);
        } catch (const std::runtime_error& e) {
            return std::string(e.what()).find(path) != std::string::npos ? 0 : 2;
        }
        return 1;
    });
    // The exit code has a meaning only if the child ended normally, so this is checked first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no exception, 2: the message does not name the file";
    EXPECT_EQ(ReadText(path), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1)
        << "the temporary was left behind";

    // With true, the limit kills the child by SIGXFSZ in the middle of the write. No clean-up code
    // can run after that, so only the old contents are checked here and not the number of files in
    // the folder.
    status = RunWithFileSizeLimit(true, [&] {
        WriteFileAtomically(path, big);
        return 0;
    });
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(ReadText(path), "old contents");
}

#endif

} // namespace
} // namespace fw
