/*
 * Prints a catalog as plain text: its entries, the menus made from them and the files left out.
 * Menu items carry only an index, so each path is looked up through External in the same catalog.
 * The catalog is read and not changed, so Discover has to run first for the report to show
 * anything found.
 */
#include "engine/core/catalog_report.h"

#include "engine/core/catalog.h"

namespace fw {
namespace {

// Indexed by the position in Categories, so the order must follow MenuCategory: Input, Process,
// Output.
const char* const CategoryCaptions[] = {"&Input", "&Process", "&Output"};

void WriteFileMenu(const char* caption, const TFileMenu& menu, const TCatalog& catalog, std::ostream& out) {
    if (menu.Main.empty()) return;
    out << caption << '\n';
    // Lists Main, not Popup, so of two files with the same caption only the first one's path is
    // shown.
    for (const TMenuEntry& item : menu.Main)
        out << "    " << item.Caption << "  [" << catalog.External(item.External).Path() << "]\n";
}

} // namespace

void WriteCatalogReport(const TCatalog& catalog, std::ostream& out) {
    out << "Program folder: " << catalog.ProgramFolder() << "\n\n";
    out << "Catalog: " << catalog.ExternalCount() << " of " << TCatalog::Capacity << " entries\n";
    for (int i = 0; i < catalog.ExternalCount(); ++i) {
        const TExternal& entry = catalog.External(i);
        out << "  " << entry.FileName << "  " << ExternalKindName(entry.Kind) << "  "
            << (entry.Folder.empty() ? "(built in)" : entry.Folder) << '\n';
    }

    out << "\nMain menu (empty menus are hidden):\n";
    const TExtensionMenus& menus = catalog.Menus();
    for (size_t c = 0; c < menus.Categories.size(); ++c) {
        if (menus.Categories[c].empty()) continue;
        out << CategoryCaptions[c] << '\n';
        for (const TMenuGroup& group : menus.Categories[c]) {
            out << "  " << group.Caption << '\n';
            for (const TMenuEntry& item : group.Items)
                out << "    " << item.Caption << "  [" << catalog.External(item.External).Path() << "]\n";
        }
    }
    WriteFileMenu("&Components", menus.Components, catalog, out);
    WriteFileMenu("&DLOP", menus.Dlop, catalog, out);
    WriteFileMenu("L&UA", menus.Lua, catalog, out);

    // Files that did not fit are part of this count, because Append skips them as well as counting
    // them; the closing line gives their number alone.
    out << "\nSkipped files: " << catalog.Skipped().size() << '\n';
    for (const TSkippedFile& file : catalog.Skipped()) out << "  " << file.Path << ": " << file.Reason << '\n';
    if (catalog.OverflowCount() > 0)
        out << "\n" << catalog.OverflowCount() << " files were left out: the catalog holds at most "
            << TCatalog::Capacity << " entries.\n";
}

} // namespace fw
