/*
 * Keeps menu entries in display order while they are added, so no sorting step is needed
 * afterwards. Module items and their groups are inserted at the place CompareText gives them,
 * while file menus keep the order in which files arrive.
 */
#include "engine/core/extension_menus.h"

#include <algorithm>
#include <cctype>

namespace fw {
namespace {

// Position before the first element whose caption compares greater, else the end.
template <typename T>
typename std::vector<T>::iterator SortedPosition(std::vector<T>& list, const std::string& caption) {
    return std::find_if(list.begin(), list.end(),
                        [&](const T& item) { return CompareText(item.Caption, caption) > 0; });
}

} // namespace

int CompareText(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // tolower is undefined for negative values other than EOF, which a plain char beyond ASCII
        // can be; hence the cast.
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // When the texts agree up to the shorter length, the shorter sorts first: "Fade" comes before
    // "fader".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

MenuCategory CategoryOfLetter(char letter) {
    if (letter == 'P') return MenuCategory::Process;
    if (letter == 'O') return MenuCategory::Output;
    return MenuCategory::Input;
}

void TFileMenu::Add(const TMenuEntry& entry) {
    // Captions are compared exactly here, so "a.lua" and "A.lua" both appear in Main.
    bool listed = std::any_of(Main.begin(), Main.end(),
                              [&](const TMenuEntry& e) { return e.Caption == entry.Caption; });
    if (!listed) Main.push_back(entry);
    Popup.push_back(entry);
}

void TExtensionMenus::AddModuleItem(MenuCategory category, const std::string& group,
                                    const TMenuEntry& entry) {
    std::vector<TMenuGroup>& groups = Category(category);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const TMenuGroup& g) { return g.Caption == group; });
    // Takes the iterator insert returns, since the insertion can move the vector's storage and
    // invalidate the old one.
    if (it == groups.end()) it = groups.insert(SortedPosition(groups, group), TMenuGroup{group, {}});
    it->Items.insert(SortedPosition(it->Items, entry.Caption), entry);
}

} // namespace fw
