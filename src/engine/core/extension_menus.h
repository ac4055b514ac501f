#pragma once
// The menu entries that extension discovery makes, in the order the menus show them.

#include <array>
#include <string>
#include <vector>

namespace fw {

enum class MenuCategory { Input, Process, Output };

struct TMenuEntry {
    std::string Caption;
    int External; // index into the catalog
};

struct TMenuGroup {
    std::string Caption;
    std::vector<TMenuEntry> Items;
};

// Components, Lua plug-ins and DLOPs: the main menu lists a caption once, the popup every file.
struct TFileMenu {
    std::vector<TMenuEntry> Main;
    std::vector<TMenuEntry> Popup;
    void Add(const TMenuEntry& entry);
};

class TExtensionMenus {
public:
    // &Input, &Process and &Output of the main menu; the popup's sections hold the same groups.
    std::array<std::vector<TMenuGroup>, 3> Categories;
    TFileMenu Components;
    TFileMenu Lua;
    TFileMenu Dlop;

    std::vector<TMenuGroup>& Category(MenuCategory c) { return Categories[static_cast<size_t>(c)]; }
    const std::vector<TMenuGroup>& Category(MenuCategory c) const {
        return Categories[static_cast<size_t>(c)];
    }

    // Files a module item under its category and group, each at its sorted place: before the
    // first sibling whose caption is greater ignoring case, so equal captions keep discovery
    // order and groups that differ only in case stay apart.
    void AddModuleItem(MenuCategory category, const std::string& group, const TMenuEntry& entry);
};

// "P" is Process, "O" Output, anything else Input (case-sensitive).
MenuCategory CategoryOfLetter(char letter);

// Case-insensitive three-way comparison, as the menus sort.
int CompareText(const std::string& a, const std::string& b);

} // namespace fw
