#pragma once
// The shipped module plug-ins as the program's own folder (FW_PROGRAM_DIR) holds them, placed on
// a desktop of the engine and driven through their records as the host drives them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "engine/module/module.h"
#include "platform/files.h"
#include "recording_prompts.h"

namespace fwtest {

inline std::string ProgramFolder() { return FW_PROGRAM_DIR "/"; }

// A menu item: the group's caption and the item's.
using MenuItem = std::pair<std::string, std::string>;

// Where a shipped module is offered: its file, its menu, the group and the item's caption.
struct MenuPlace {
    const char* file;
    fw::MenuCategory category;
    const char* group;
    const char* caption;
};

class ModuleDesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalog = new fw::TCatalog(ProgramFolder());
        catalog->Discover();
    }
    static void TearDownTestSuite() {
        delete catalog;
        catalog = nullptr;
    }
    void SetUp() override {
        host = std::make_unique<fw::TStandardHost>(settings, *catalog);
        host->Prompts = &prompts;
        desktop = std::make_unique<fw::TDesktop>(*host);
    }
    void TearDown() override { desktop.reset(); }

    // A module of that file, as placed from a menu, then given the settings text if there is one.
    fw::TModule& Add(const std::string& file, const char* settingsText = nullptr) {
        fw::TModule& m = desktop->AddModule(10, true, std::to_string(nextId++), file, 10);
        if (settingsText) m.OpenSettings(settingsText);
        return m;
    }
    // Every item of the category's menus that places the file; none when the catalog lacks it.
    static std::vector<MenuItem> MenuItemsOf(const std::string& file, fw::MenuCategory category) {
        std::vector<MenuItem> items;
        const fw::TExternal* entry = catalog->FindExternal(file);
        if (!entry) return items;
        for (const fw::TMenuGroup& group : catalog->Menus().Category(category))
            for (const fw::TMenuEntry& item : group.Items)
                if (&catalog->External(item.External) == entry) items.emplace_back(group.Caption, item.Caption);
        return items;
    }

    // The module plug-in is catalogued from the program's module folder and has one menu item, there.
    static void ExpectListed(const MenuPlace& place) {
        SCOPED_TRACE(place.file);
        std::string skipped;
        for (const fw::TSkippedFile& file : catalog->Skipped()) skipped += "\n" + file.Path + ": " + file.Reason;
        const fw::TExternal* entry = catalog->FindExternal(place.file);
        ASSERT_NE(entry, nullptr) << "left out:" << skipped;
        EXPECT_EQ(entry->Kind, fw::ekModule);
        EXPECT_EQ(entry->Folder, ProgramFolder() + "module" + fw::PathSeparator);
        EXPECT_EQ(MenuItemsOf(place.file, place.category), (std::vector<MenuItem>{{place.group, place.caption}}));
    }

    static inline fw::TCatalog* catalog = nullptr;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    RecordingPrompts prompts;
    std::unique_ptr<fw::TStandardHost> host;
    std::unique_ptr<fw::TDesktop> desktop;
    int nextId = 1;
};

} // namespace fwtest
