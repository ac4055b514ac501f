/*
 * Checks how discovered extensions are sorted into menus. A module's letter picks a category, its
 * group name a submenu there, and its caption the place within that submenu; the external number
 * travels along and tells apart entries that read the same. Text order ignores case, with ties
 * left in discovery order, while submenus are matched by exact spelling. File menus work
 * differently: they keep discovery order and hold two lists, one with repeated captions left out
 * and one with all files.
 */
#include "engine/core/extension_menus.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace fw {
namespace {

// Gives the submenu captions in menu order, so one comparison covers both which submenus exist and
// how they are sorted.
std::vector<std::string> GroupCaptions(const std::vector<TMenuGroup>& groups) {
    std::vector<std::string> captions;
    for (const TMenuGroup& g : groups) captions.push_back(g.Caption);
    return captions;
}

// Caption and catalog index of each entry, so that discovery order among equals shows.
std::vector<std::pair<std::string, int>> Entries(const std::vector<TMenuEntry>& entries) {
    std::vector<std::pair<std::string, int>> out;
    for (const TMenuEntry& e : entries) out.emplace_back(e.Caption, e.External);
    return out;
}

// Input is the fallback: lower-case letters, a space, a bar and the zero character all end up
// there instead of being refused.
TEST(CategoryOfLetterTest, OnlyUpperPAndOAreNotInput) {
    struct Case { char letter; MenuCategory expected; };
    const Case cases[] = {
        {'P', MenuCategory::Process}, {'O', MenuCategory::Output},
        {'p', MenuCategory::Input},   {'o', MenuCategory::Input},
        {'I', MenuCategory::Input},   {'x', MenuCategory::Input},
        {'|', MenuCategory::Input},   {' ', MenuCategory::Input},
        {'\0', MenuCategory::Input},
    };
    // The letter is printed as a number because the zero character and the space would not show in
    // a failure message.
    for (const Case& c : cases)
        EXPECT_EQ(CategoryOfLetter(c.letter), c.expected) << "letter code " << int(c.letter);
}

// Only the sign of the result is compared, so CompareText is free to return any positive or
// negative number.
TEST(CompareTextTest, IgnoresCaseAndOrdersPrefixesFirst) {
    struct Case { const char* a; const char* b; int sign; };
    const Case cases[] = {
        {"Audio", "audio", 0}, {"", "", 0},
        {"apple", "Banana", -1}, {"Banana", "apple", 1}, // a case-sensitive order would flip these
        {"Zones", "effects", 1},
        {"Be", "beat", -1}, {"BEAT", "be", 1},
        {"", "a", -1},
        {"abc", "abd", -1},
    };
    for (const Case& c : cases) {
        int r = CompareText(c.a, c.b);
        // Reduces the result to -1, 0 or 1: 7 gives 1 - 0 = 1, -7 gives 0 - 1 = -1, and 0 stays 0.
        int sign = (r > 0) - (r < 0);
        EXPECT_EQ(sign, c.sign) << "\"" << c.a << "\" vs \"" << c.b << "\"";
    }
}

TEST(ExtensionMenusTest, GroupsSortIgnoringCaseAndMatchExactly) {
    TExtensionMenus menus;
    const char* groups[] = {"beat", "Audio", "Zones", "audio", "Audio", "Be", "effects", "AUDIO"};
    int index = 0;
    // The index is the position in the list, so the two "Audio" items carry 1 and 4, and "audio"
    // carries 3.
    for (const char* g : groups) menus.AddModuleItem(MenuCategory::Process, g, {"Item", index++});

    const auto& process = menus.Category(MenuCategory::Process);
    // audio and AUDIO are their own submenus, after Audio in discovery order.
    EXPECT_EQ(GroupCaptions(process), (std::vector<std::string>{
                                          "Audio", "audio", "AUDIO", "Be", "beat", "effects",
                                          "Zones"}));
    // The second "Audio" reused the first submenu.
    ASSERT_EQ(process.size(), 7u);
    // Item 4 arrived after "audio" had a submenu of its own, yet it went to the exact match and
    // not to the latest equal one.
    EXPECT_EQ(Entries(process[0].Items),
              (std::vector<std::pair<std::string, int>>{{"Item", 1}, {"Item", 4}}));
    EXPECT_EQ(Entries(process[1].Items), (std::vector<std::pair<std::string, int>>{{"Item", 3}}));
    EXPECT_TRUE(menus.Category(MenuCategory::Input).empty());
    EXPECT_TRUE(menus.Category(MenuCategory::Output).empty());
}

// The reverse of the case above: here the lower-case name comes first. A tie broken by character
// code would put "Audio" in front, as capitals have the lower codes.
TEST(ExtensionMenusTest, AnEqualGroupArrivingLaterDoesNotGoBeforeTheFirst) {
    TExtensionMenus menus;
    menus.AddModuleItem(MenuCategory::Input, "audio", {"Meter", 0});
    menus.AddModuleItem(MenuCategory::Input, "Audio", {"Meter", 1});
    EXPECT_EQ(GroupCaptions(menus.Category(MenuCategory::Input)),
              (std::vector<std::string>{"audio", "Audio"}));
}

// Unlike groups, items with the same caption are not merged: both "Strobe" entries stay, as 0 and
// 3, and "strobe" follows as 4. "fade" goes before "Fader" because it is a prefix of it once case
// is ignored.
TEST(ExtensionMenusTest, ItemsSortIgnoringCaseAndEqualCaptionsKeepDiscoveryOrder) {
    TExtensionMenus menus;
    const char* captions[] = {"Strobe", "fade", "Chase", "Strobe", "strobe", "Flash", "Fader"};
    int index = 0;
    for (const char* c : captions) menus.AddModuleItem(MenuCategory::Output, "Lights", {c, index++});

    const auto& output = menus.Category(MenuCategory::Output);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(Entries(output[0].Items), (std::vector<std::pair<std::string, int>>{
                                            {"Chase", 2},
                                            {"fade", 1},
                                            {"Fader", 6},
                                            {"Flash", 5},
                                            {"Strobe", 0},
                                            {"Strobe", 3},
                                            {"strobe", 4},
                                        }));
}

TEST(ExtensionMenusTest, CategoriesHoldTheirOwnGroups) {
    TExtensionMenus menus;
    menus.AddModuleItem(CategoryOfLetter('P'), "Effects", {"Strobe", 2});
    menus.AddModuleItem(CategoryOfLetter('O'), "Miscellaneous", {"Numbers", 3});
    menus.AddModuleItem(CategoryOfLetter('x'), "Audio", {"Meter", 4});
    // "Effects" now exists under both Process and Output. The two must stay apart, each with a
    // single item.
    menus.AddModuleItem(CategoryOfLetter('O'), "Effects", {"Strobe", 5});

    // firstExternal is the item of the first submenu after sorting. For Output that is 5 and not
    // 3, as "Effects" goes before "Miscellaneous" although it was added later.
    struct Case { MenuCategory category; std::vector<std::string> groups; int firstExternal; };
    const Case cases[] = {
        {MenuCategory::Input, {"Audio"}, 4},
        {MenuCategory::Process, {"Effects"}, 2},
        {MenuCategory::Output, {"Effects", "Miscellaneous"}, 5},
    };
    for (const Case& c : cases) {
        const auto& groups = menus.Category(c.category);
        EXPECT_EQ(GroupCaptions(groups), c.groups);
        // Stops the test before groups[0] is read from an empty list.
        ASSERT_FALSE(groups.empty());
        ASSERT_EQ(groups[0].Items.size(), 1u);
        EXPECT_EQ(groups[0].Items[0].External, c.firstExternal);
    }
}

// Neither list is sorted: "b.lua" stays ahead of "a.lua" because it was found first. Files 4 and 6
// repeat a caption, so they are reachable only through the popup list.
TEST(FileMenuTest, MainListsACaptionOnceAndPopupListsEveryFileInDiscoveryOrder) {
    TFileMenu menu;
    const std::pair<const char*, int> files[] = {
        {"b.lua", 2}, {"a.lua", 3}, {"b.lua", 4}, {"c.lua", 5}, {"a.lua", 6}};
    for (const auto& [caption, external] : files) menu.Add({caption, external});

    // The main item of a duplicated name leads to the first file found.
    EXPECT_EQ(Entries(menu.Main), (std::vector<std::pair<std::string, int>>{
                                      {"b.lua", 2}, {"a.lua", 3}, {"c.lua", 5}}));
    EXPECT_EQ(Entries(menu.Popup), (std::vector<std::pair<std::string, int>>{
                                       {"b.lua", 2}, {"a.lua", 3}, {"b.lua", 4}, {"c.lua", 5},
                                       {"a.lua", 6}}));
}

// The same caption is added to two menus, so a record of used captions shared between them would
// leave the second main list empty.
TEST(FileMenuTest, MenusOfDifferentKindsDoNotShareCaptions) {
    TExtensionMenus menus;
    menus.Components.Add({"show.xml", 2});
    menus.Lua.Add({"show.xml", 3});
    EXPECT_EQ(Entries(menus.Components.Main),
              (std::vector<std::pair<std::string, int>>{{"show.xml", 2}}));
    EXPECT_EQ(Entries(menus.Lua.Main), (std::vector<std::pair<std::string, int>>{{"show.xml", 3}}));
    EXPECT_TRUE(menus.Dlop.Main.empty());
    EXPECT_TRUE(menus.Dlop.Popup.empty());
}

} // namespace
} // namespace fw
