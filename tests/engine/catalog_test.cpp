// Discovery against temporary program folders filled with copies of the test extensions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "../common/temp_folder.h"
#include "platform/dynlib.h"
#include "platform/files.h"

namespace fs = std::filesystem;
using fw::TCatalog;
using namespace std::string_literals;

namespace {

// Fills a temporary program folder with copied extension libraries, description sidecars and empty
// files, runs a TCatalog over it and compares the entries, menus and skipped files that result. A
// test has to place its files before discovery, because the folder is searched there and the
// checks read that one result. Menu items point into the numbered list of entries by index, which
// lets a test follow an item back to its file. The last tests cover the unloading of libraries and
// the progress reports made during the search.
const fs::path DescModule = fs::path(FW_TEST_EXTENSION_DIR) / "fwtest_desc.dll";
const fs::path TestDlop = fs::path(FW_TEST_PROGRAM_DIR) / "dlop" / "testdlop.dll";

class CatalogTest : public ::testing::Test {
protected:
    // The closing slash matters: the Folder of an entry is compared as text against this string,
    // alone or with a subfolder appended.
    std::string Folder() const { return root.string() + "/"; }
    // A catalog of the folder, its extensions found.
    TCatalog& Discover() {
        // The fixture owns the catalog, so the returned reference holds until the test ends or
        // calls this again, which destroys the earlier catalog.
        discovered = std::make_unique<TCatalog>(Folder());
        discovered->Discover();
        return *discovered;
    }

    // A module whose init answers with the given description.
    void Module(const std::string& relative, const std::string& description) {
        Copy(DescModule, relative);
        // The sidecar is named after the whole file name, as in in_a.dll.desc. Binary mode and a
        // std::string keep NULs and line ends exactly as the test gave them.
        std::ofstream(root / (relative + ".desc"), std::ios::binary) << description;
    }
    void Copy(const fs::path& from, const std::string& relative) {
        // copy_file makes no folders, so the parent comes first. For a bare name such as bass.dll
        // the parent is the root, which exists already and is left as it is.
        fs::create_directories((root / relative).parent_path());
        fs::copy_file(from, root / relative, fs::copy_options::overwrite_existing);
    }
    void Touch(const std::string& relative) {
        fs::create_directories((root / relative).parent_path());
        // An empty file is enough for kinds that are found by name, such as .lua and .fwc. An
        // empty .dll matches a mask too but cannot be loaded.
        std::ofstream(root / relative) << "";
    }
    std::string SkipReason(const TCatalog& catalog, const std::string& fileName) const {
        // Compares the bare file name and returns the first match, so two skipped files of one
        // name in different folders cannot be told apart here. An empty answer stands for a file
        // that was not skipped.
        for (const fw::TSkippedFile& file : catalog.Skipped())
            if (fs::path(file.Path).filename() == fileName) return file.Reason;
        return "";
    }
    static std::vector<std::string> Captions(const std::vector<fw::TMenuEntry>& items) {
        std::vector<std::string> result;
        for (const auto& item : items) result.push_back(item.Caption);
        return result;
    }

    // Order matters for these members: root refers into folder and needs it built first, and
    // discovered comes last so that the catalog is destroyed before the folder its libraries were
    // loaded from.
    fwtest::TempFolder folder{"fw-catalog-"};
    const fs::path& root = folder.Dir();
    std::unique_ptr<TCatalog> discovered;
};

TEST_F(CatalogTest, NoExtensionsLeavesThePseudoEntriesAndEmptyMenus) {
    TCatalog& catalog = Discover();
    // These two entries take indexes 0 and 1 in any catalog, so discovered files start at index 2
    // and the counts in the other tests include them.
    ASSERT_EQ(catalog.ExternalCount(), 2);
    EXPECT_EQ(catalog.External(0).FileName, "in_compin.dll");
    EXPECT_EQ(catalog.External(0).Kind, fw::ekComponentIn);
    EXPECT_EQ(catalog.External(1).FileName, "out_compout.dll");
    EXPECT_EQ(catalog.External(1).Kind, fw::ekComponentOut);
    EXPECT_TRUE(catalog.External(0).Folder.empty());
    const fw::TExtensionMenus& menus = catalog.Menus();
    for (const auto& category : menus.Categories) EXPECT_TRUE(category.empty());
    EXPECT_TRUE(menus.Components.Popup.empty());
    EXPECT_TRUE(menus.Lua.Popup.empty());
    EXPECT_TRUE(menus.Dlop.Popup.empty());
}

TEST_F(CatalogTest, DescriptionsChooseCategoryGroupAndCaption) {
    // The first letter picks the category and is dropped, the text up to the first bar is the
    // caption, and the rest is the group. "IA|B|C" gives Input, caption "A" and group "B|C". The
    // letter is case-sensitive: "oLower" lands in Input, not Output. A missing or empty group
    // becomes "Miscellaneous".
    struct Case {
        const char* file;
        const char* description;
        fw::MenuCategory category;
        const char* group;
        const char* caption;
    } cases[] = {
        {"p_strobe.dll", "PStrobe|Effects", fw::MenuCategory::Process, "Effects", "Strobe"},
        {"o_numbers.dll", "ONumbers", fw::MenuCategory::Output, "Miscellaneous", "Numbers"},
        {"x_meter.dll", "xMeter|Audio", fw::MenuCategory::Input, "Audio", "Meter"},
        {"o_lower.dll", "oLower|Case", fw::MenuCategory::Input, "Case", "Lower"},
        {"i_pipes.dll", "IA|B|C", fw::MenuCategory::Input, "B|C", "A"},
        {"i_empty.dll", "IEmpty|", fw::MenuCategory::Input, "Miscellaneous", "Empty"},
    };
    for (const Case& c : cases) Module(std::string("module/") + c.file, c.description);
    TCatalog& catalog = Discover();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const fw::TExternal* entry = catalog.FindExternal(c.file);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->Kind, fw::ekModule);
        EXPECT_EQ(entry->Folder, Folder() + "module" + fw::PathSeparator);
        EXPECT_NE(entry->Library, nullptr);
        // The loop searches the expected category alone, so a module filed under another one is
        // never met and leaves this false.
        bool found = false;
        for (const fw::TMenuGroup& group : catalog.Menus().Category(c.category))
            for (const fw::TMenuEntry& item : group.Items)
                if (&catalog.External(item.External) == entry) {
                    EXPECT_EQ(group.Caption, c.group);
                    EXPECT_EQ(item.Caption, c.caption);
                    found = true;
                }
        EXPECT_TRUE(found);
    }
}

TEST_F(CatalogTest, ModulesFromBothFoldersAreOrderedInTheirGroup) {
    // Program folder first, then module/: equal captions keep that order.
    Module("module/a_same.dll", "ISame|G");
    Module("z_same.dll", "ISame|G");
    Module("module/b_other.dll", "IAlpha|G");
    TCatalog& catalog = Discover();
    // Two pseudo entries and three modules. The program folder's z_same.dll gets index 2, ahead of
    // module/, although its name sorts last. In the menu "Alpha" comes first by caption, and the
    // two "Same" items stay in index order, which sorting by file name would reverse.
    ASSERT_EQ(catalog.ExternalCount(), 5);
    EXPECT_EQ(catalog.External(2).FileName, "z_same.dll");
    EXPECT_EQ(catalog.External(3).FileName, "a_same.dll");
    const auto& groups = catalog.Menus().Category(fw::MenuCategory::Input);
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].Items.size(), 3u);
    EXPECT_EQ(groups[0].Items[0].Caption, "Alpha");
    EXPECT_EQ(catalog.External(groups[0].Items[1].External).FileName, "z_same.dll");
    EXPECT_EQ(catalog.External(groups[0].Items[2].External).FileName, "a_same.dll");
}

TEST_F(CatalogTest, EmptyDescriptionIsCataloguedWithoutMenuItem) {
    // An empty description differs from a missing init: the module is kept as an entry and merely
    // has nothing to show in a menu.
    Module("module/in_silent.dll", "");
    TCatalog& catalog = Discover();
    ASSERT_NE(catalog.FindExternal("in_silent.dll"), nullptr);
    for (const auto& category : catalog.Menus().Categories) EXPECT_TRUE(category.empty());
}

TEST_F(CatalogTest, DescriptionEndsAtItsFirstNulWithinTheReportedCount) {
    struct Case {
        const char* file;
        // A std::string, since a plain C string would already end at the embedded NUL and the case
        // would lose its point.
        std::string description;
        // The count is an upper limit and a NUL ends the text sooner. A claim of 3 cuts
        // "IName|Group" to "INa", hence caption "Na" without a group. The huge claim must still
        // stop at the end of the text, and a negative one counts as no description.
        const char* claim; // the count init reports; null: what it wrote
        const char* item;  // "group/caption", or "" for no menu item
    } cases[] = {
        {"i_overclaim.dll", "IName|Group", "2147483647", "Group/Name"},
        {"i_nulgroup.dll", "IName|Gr\0oup"s, nullptr, "Gr/Name"},
        {"i_nulcaption.dll", "INa\0me|Group"s, nullptr, "Miscellaneous/Na"},
        {"i_nulfirst.dll", "\0IName|Group"s, "2147483647", ""},
        {"i_underclaim.dll", "IName|Group", "3", "Miscellaneous/Na"},
        {"i_negative.dll", "IName|Group", "-5", ""},
    };
    for (const Case& c : cases) {
        Module(std::string("module/") + c.file, c.description);
        if (c.claim) std::ofstream(root / "module" / (std::string(c.file) + ".claim")) << c.claim;
    }
    TCatalog& catalog = Discover();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fw::TExternal* entry = catalog.FindExternal(c.file);
        ASSERT_NE(entry, nullptr);
        // Gathers every match instead of stopping at the first, so a module listed twice fails as
        // well.
        std::vector<std::string> items;
        for (const fw::TMenuGroup& group : catalog.Menus().Category(fw::MenuCategory::Input))
            for (const fw::TMenuEntry& item : group.Items)
                if (&catalog.External(item.External) == entry) items.push_back(group.Caption + "/" + item.Caption);
        EXPECT_EQ(items, c.item[0] ? std::vector<std::string>{c.item} : std::vector<std::string>{});
    }
}

TEST_F(CatalogTest, FilesThatAreNotModulesAreSkippedWithTheirReason) {
    Copy(fs::path(FW_TEST_PROGRAM_DIR) / "module" / "in_testnoinit.dll", "module/in_testnoinit.dll");
    Touch("module/in_broken.dll");
    Touch("module/nounderscore.dll");
    TCatalog& catalog = Discover();
    EXPECT_EQ(catalog.FindExternal("in_testnoinit.dll"), nullptr);
    EXPECT_EQ(catalog.FindExternal("in_broken.dll"), nullptr);
    EXPECT_EQ(SkipReason(catalog, "in_testnoinit.dll"), "no init");
    // Only the start of the reason is compared, because what follows may differ between systems.
    // rfind with position 0 yields 0 just when the text begins with the prefix.
    EXPECT_EQ(SkipReason(catalog, "in_broken.dll").rfind("could not load", 0), 0u);
    // Does not match the module mask, and module/ is no DLOP folder.
    EXPECT_EQ(SkipReason(catalog, "nounderscore.dll"), "");
    // Skipped files take no place in the catalog, which leaves the two pseudo entries.
    EXPECT_EQ(catalog.ExternalCount(), 2);
}

TEST_F(CatalogTest, DlopDiscoveryProbesAndExcludesByExactName) {
    Copy(TestDlop, "dlop/testdlop.dll");
    Copy(TestDlop, "bass.dll"); // a real DLOP, but the name is excluded
    Copy(TestDlop, "lua.dll");
    Copy(TestDlop, "lualib.dll");
#ifndef _WIN32 // one file there: names do not differ by case
    Copy(DescModule, "BASS.DLL");         // not excluded: probed, no DLO_getname
#endif
    Module("in_meter.dll", "IMeter|Audio"); // a module in the program folder is probed too
    TCatalog& catalog = Discover();

    const fw::TExternal* dlop = catalog.FindExternal("testdlop.dll");
    ASSERT_NE(dlop, nullptr);
    EXPECT_EQ(dlop->Kind, fw::ekDLOP);
    EXPECT_EQ(dlop->Library, nullptr); // only probed
    for (const char* name : {"bass.dll", "lua.dll", "lualib.dll"}) {
        EXPECT_EQ(catalog.FindExternal(name), nullptr) << name;
        EXPECT_EQ(SkipReason(catalog, name), "excluded name") << name;
    }
#ifndef _WIN32
    EXPECT_EQ(SkipReason(catalog, "BASS.DLL"), "no DLO_getname");
#endif
    // The two loaders judge a file separately: this one is on the skipped list as a DLOP and at
    // the same time a valid module entry, as the next check shows.
    EXPECT_EQ(SkipReason(catalog, "in_meter.dll"), "no DLO_getname");
    EXPECT_EQ(catalog.FindExternal("in_meter.dll")->Kind, fw::ekModule);
    EXPECT_EQ(Captions(catalog.Menus().Dlop.Main), std::vector<std::string>{"testdlop.dll"});
}

TEST_F(CatalogTest, FileKindsKeepDiscoveryOrderAndListEachCaptionOnceInTheMainMenu) {
    Touch("component/b.xml");
    Touch("component/a.fwc");
    Touch("component/c.fwc");
    Touch("component/readme.txt");
    Touch("show.lua");
    Touch("lua/show.lua");
    Touch("lua/fade.lua");
    TCatalog& catalog = Discover();

    const fw::TExtensionMenus& menus = catalog.Menus();
    // The files were created in another order. Those ending in .fwc come before .xml, and names
    // are sorted within each ending.
    EXPECT_EQ(Captions(menus.Components.Popup), (std::vector<std::string>{"a.fwc", "c.fwc", "b.xml"}));
    // The popup lists both files named show.lua, one from each folder, while the main menu below
    // keeps a caption once, at its first place.
    EXPECT_EQ(Captions(menus.Lua.Popup), (std::vector<std::string>{"show.lua", "fade.lua", "show.lua"}));
    EXPECT_EQ(Captions(menus.Lua.Main), (std::vector<std::string>{"show.lua", "fade.lua"}));
    const fw::TExternal* lua = catalog.FindExternal("show.lua");
    ASSERT_NE(lua, nullptr);
    EXPECT_EQ(lua->Folder, Folder()); // the program-folder copy comes first
    EXPECT_EQ(lua->Kind, fw::ekLua);
    EXPECT_EQ(catalog.FindExternal("a.fwc")->Kind, fw::ekComponent);
    EXPECT_EQ(catalog.FindExternal("readme.txt"), nullptr);
    EXPECT_EQ(catalog.FindExternal("SHOW.LUA"), nullptr); // the key is case-sensitive
}

TEST_F(CatalogTest, FullCatalogLeavesFurtherFilesOutAndCountsThem) {
    // Adding 10000 gives all names five digits, so sorting by name equals counting order and
    // s11029.lua is sure to be among those left out.
    for (int i = 0; i < 1030; ++i) Touch("lua/s" + std::to_string(10000 + i) + ".lua");
    TCatalog& catalog = Discover();
    EXPECT_EQ(catalog.ExternalCount(), TCatalog::Capacity);
    // With 1024 places and two pseudo entries, 1022 scripts fit and 8 of the 1030 are counted as
    // overflow.
    EXPECT_EQ(catalog.OverflowCount(), 1030 - (TCatalog::Capacity - 2));
    EXPECT_EQ(catalog.Menus().Lua.Popup.size(), static_cast<size_t>(TCatalog::Capacity - 2));
    EXPECT_EQ(SkipReason(catalog, "s11029.lua"), "catalog full (1024 entries)");
}

TEST_F(CatalogTest, UnloadCallsFinishOncePerLibrary) {
    Copy(fs::path(FW_TEST_PROGRAM_DIR) / "module" / "in_testsource.dll", "module/in_testsource.dll");
    std::string path = Folder() + "module/in_testsource.dll";
    // Our own reference keeps the library mapped, so its log outlives the catalog's unload.
    std::unique_ptr<fw::DynamicLibrary> own = fw::DynamicLibrary::Open(path);
    ASSERT_NE(own, nullptr);
    auto log = own->Function<int (*)(char*, int)>("fwtest_log");
    auto reset = own->Function<void (*)()>("fwtest_reset");
    ASSERT_TRUE(log && reset);
    // Empties the log before the catalog exists, so the text read at the end holds just the calls
    // this catalog caused.
    reset();
    {
        TCatalog catalog(Folder());
        catalog.Discover();
        catalog.UnloadLibraries();
        // Unloading clears the library but keeps the entry, so lookups by name still work
        // afterwards.
        EXPECT_EQ(catalog.FindExternal("in_testsource.dll")->Library, nullptr);
    } // the destructor must not call finish a second time
    char text[4096];
    int length = log(text, sizeof text);
    std::string calls(text, static_cast<size_t>(length));
    // A finish from the destructor on top of the one from UnloadLibraries would add a third line
    // here.
    EXPECT_EQ(calls, "init\nfinish\n");
}

// Writes the three callbacks into one list, so a comparison checks their order across loaders as
// well as within one. The number in each text is the loader's id.
struct ProgressRecorder : fw::ILoadProgress {
    std::vector<std::string> events;
    void LoaderStarted(fw::LoaderId loader) override { events.push_back("start " + std::to_string(loader)); }
    void LoaderFile(fw::LoaderId loader, const std::string& name) override {
        events.push_back(std::to_string(loader) + " " + name + "...");
    }
    void LoaderDone(fw::LoaderId loader) override { events.push_back(std::to_string(loader) + " done."); }
};

TEST_F(CatalogTest, LoadersReportTheirFilesInOrder) {
    Module("module/in_a.dll", "IA");
    Touch("component/c.fwc");
    Touch("lua/l.lua");
    Copy(TestDlop, "dlop/testdlop.dll");
    Copy(TestDlop, "dlop/bass.dll"); // excluded before it is shown
    ProgressRecorder progress;
    // The fixture's Discover passes no progress object, so this test makes its own catalog. The
    // recorder is declared first and therefore outlives it.
    TCatalog catalog(Folder());
    catalog.Discover(&progress);
    EXPECT_EQ(progress.events, (std::vector<std::string>{
                                   "start 0", "0 in_a.dll...", "0 done.",
                                   "start 1", "1 c.fwc...", "1 done.",
                                   "start 2", "2 l.lua...", "2 done.",
                                   "start 3", "3 testdlop.dll...", "3 done."}));
}

} // namespace
