/*
 * Builds a fixed-size table of extensions at start-up, together with menu items that refer to its
 * entries by index. Discover seeds two entries and then runs the loaders; each lists files by mask
 * and either appends an entry, usually with a menu item, or records the path and a reason through
 * Skip. Entries are added at the end and never moved, so the indexes held by the menus stay right.
 * Module libraries stay open in their entries, where TellMaster and UnloadLibraries look up
 * optional exports by name.
 */
#include "engine/core/catalog.h"

#include <algorithm>

#include <flarewave/module.h>

#include "engine/core/text.h"
#include "platform/files.h"

namespace fw {
namespace {

const char* const Miscellaneous = "Miscellaneous";

// The result ends with a separator so that FindFiles can append a file name directly;
// programFolder must end with one as well.
std::string Subfolder(const std::string& programFolder, const char* name) {
    return programFolder + name + PathSeparator;
}

} // namespace

const char* ExternalKindName(ExternalKind kind) {
    switch (kind) {
    case ekModule: return "module";
    case ekComponent: return "component";
    case ekComponentIn: return "component input";
    case ekComponentOut: return "component output";
    case ekLua: return "lua";
    case ekDLOP: return "dlop";
    }
    return "unknown";
}

TCatalog::TCatalog(std::string programFolder) : programFolder_(std::move(programFolder)) {}

TCatalog::~TCatalog() { UnloadLibraries(); }

void TCatalog::Discover(ILoadProgress* progress) {
    // Seeded before any file is looked for, so these take indexes 0 and 1, and FindExternal
    // returns them even if a file on disk has the same name.
    Append(ComponentInFile, ekComponentIn, nullptr);
    Append(ComponentOutFile, ekComponentOut, nullptr);
    LoadModules(progress);
    LoadComponents(progress);
    LoadLuaPlugins(progress);
    LoadDLOPs(progress);
}

const TExternal* TCatalog::FindExternal(const std::string& fileName) const {
    // Scans from index 0, so among equal names the earliest wins: a module in the program folder
    // hides one of the same name in the module subfolder.
    for (int i = 0; i < count_; ++i)
        if (externals_[static_cast<size_t>(i)].FileName == fileName) return &externals_[static_cast<size_t>(i)];
    return nullptr;
}

std::string MissingExtensionMessage(const std::string& fileName) {
    return "This desktop depends on the \"" + fileName + "\" extension. Please\r\n"
           "make sure it is available, restart the program and try again.";
}

bool TCatalog::Append(const std::string& path, ExternalKind kind, std::unique_ptr<DynamicLibrary> library) {
    // The table never grows: once 1024 entries are in use, a further file is counted in overflow_
    // and also listed as skipped.
    if (count_ == Capacity) {
        ++overflow_;
        Skip(path, "catalog full (" + std::to_string(Capacity) + " entries)");
        return false;
    }
    TExternal& entry = externals_[static_cast<size_t>(count_++)];
    entry.FileName = NameOf(path);
    entry.Folder = FolderOf(path);
    entry.Kind = kind;
    entry.Library = std::move(library);
    return true;
}

void TCatalog::Skip(const std::string& path, std::string reason) {
    skipped_.push_back({path, std::move(reason)});
}

std::vector<std::string> TCatalog::FindFiles(const std::vector<std::string>& folders, const char* mask) const {
    std::vector<std::string> paths;
    for (const std::string& folder : folders)
        for (const std::string& name : ListFiles(folder, mask)) paths.push_back(folder + name);
    return paths;
}

void TCatalog::LoadModules(ILoadProgress* progress) {
    if (progress) progress->LoaderStarted(LoaderModules);
    for (const std::string& path : FindFiles({programFolder_, Subfolder(programFolder_, "module")}, "*_*.dll")) {
        if (progress) progress->LoaderFile(LoaderModules, NameOf(path));
        std::string error;
        auto library = DynamicLibrary::Open(path, &error);
        if (!library) {
            Skip(path, "could not load: " + error);
            continue;
        }
        auto init = library->Function<FwInitFn>("init");
        if (!init) {
            Skip(path, "no init");
            continue;
        }
        // Up to the first NUL within the reported length, as a saved text: a module that reports
        // more than it wrote would otherwise caption its item with the fresh buffer's zeros.
        std::string description(FW_BUFFER_SIZE, '\0');
        int32_t length = init(description.data(), FW_BUFFER_SIZE);
        // A negative length counts as 0 and one beyond the buffer as FW_BUFFER_SIZE, so the resize
        // can only shorten the text.
        auto reported = static_cast<size_t>(std::clamp<int32_t>(length, 0, FW_BUFFER_SIZE));
        // Without a NUL, find returns npos, the largest size_t, and the reported length wins. With
        // 20 reported and a NUL at index 4, four characters remain.
        description.resize(std::min(reported, description.find('\0')));
        if (!Append(path, ekModule, std::move(library))) continue;
        // A module without a description stays in the catalog, where FindExternal can find it, but
        // gets no menu item.
        if (description.empty()) continue;

        // The text is a category letter, the caption, '|' and the group: "PFader|Effects" becomes
        // the item Fader in group Effects under Process, and "PFader" alone lands in
        // Miscellaneous.
        MenuCategory category = CategoryOfLetter(description[0]);
        std::string rest = description.substr(1);
        std::string caption = NextToken(rest, '|');
        menus_.AddModuleItem(category, rest.empty() ? Miscellaneous : rest, {caption, count_ - 1});
    }
    if (progress) progress->LoaderDone(LoaderModules);
}

void TCatalog::LoadFileKind(ILoadProgress* progress, LoaderId loader, ExternalKind kind,
                            const std::vector<std::string>& paths, TFileMenu& menu,
                            bool (TCatalog::*accept)(const std::string&)) {
    if (progress) progress->LoaderStarted(loader);
    for (const std::string& path : paths) {
        // Tested before accept opens the file, so an excluded library is not loaded by the probe;
        // the splash is not told of it either.
        if (kind == ekDLOP && IsExcludedDll(NameOf(path))) {
            Skip(path, "excluded name");
            continue;
        }
        if (progress) progress->LoaderFile(loader, NameOf(path));
        // accept records its own reason through Skip, so none is added here. A null accept takes
        // every file.
        if (accept && !(this->*accept)(path)) continue;
        if (Append(path, kind, nullptr)) menu.Add({NameOf(path), count_ - 1});
    }
    if (progress) progress->LoaderDone(loader);
}

void TCatalog::LoadComponents(ILoadProgress* progress) {
    std::string folder = Subfolder(programFolder_, "component");
    std::vector<std::string> paths = FindFiles({folder}, "*.fwc");
    for (std::string& path : FindFiles({folder}, "*.xml")) paths.push_back(std::move(path));
    LoadFileKind(progress, LoaderComponents, ekComponent, paths, menus_.Components, nullptr);
}

void TCatalog::LoadLuaPlugins(ILoadProgress* progress) {
    LoadFileKind(progress, LoaderLua, ekLua, FindFiles({programFolder_, Subfolder(programFolder_, "lua")}, "*.lua"),
                 menus_.Lua, nullptr);
}

void TCatalog::LoadDLOPs(ILoadProgress* progress) {
    LoadFileKind(progress, LoaderDlop, ekDLOP, FindFiles({programFolder_, Subfolder(programFolder_, "dlop")}, "*.dll"),
                 menus_.Dlop, &TCatalog::IsDlop);
}

bool TCatalog::IsExcludedDll(const std::string& fileName) {
    // Libraries that the program itself or its DLOPs load; the names are case-sensitive.
    return fileName == "bass.dll" || fileName == "lua.dll" || fileName == "lualib.dll";
}

bool TCatalog::IsDlop(const std::string& path) {
    // Only probed: the DLOP module kind loads the library itself for each module.
    std::string error;
    auto library = DynamicLibrary::Open(path, &error);
    if (!library) {
        Skip(path, "could not load: " + error);
        return false;
    }
    // The export is only looked up, not called; the local pointer gives up the library on return.
    if (!library->Symbol("DLO_getname")) {
        Skip(path, "no DLO_getname");
        return false;
    }
    return true;
}

void TCatalog::TellMaster(int32_t level, bool blackout) const {
    for (int i = 0; i < count_; ++i) {
        const TExternal& entry = externals_[static_cast<size_t>(i)];
        if (!entry.Library) continue;
        if (auto master = entry.Library->Function<FwMasterFn>("master")) master(level, blackout ? 1 : 0);
    }
}

void TCatalog::UnloadLibraries() {
    for (int i = 0; i < count_; ++i) {
        TExternal& entry = externals_[static_cast<size_t>(i)];
        if (!entry.Library) continue;
        // finish has to run before the reset below, because its code lives in the library.
        if (auto finish = entry.Library->Function<FwFinishFn>("finish")) finish();
        // The emptied pointer makes a second call pass over this entry, so the destructor can
        // follow an explicit unload without calling finish twice. The entry itself stays, and its
        // index with it.
        entry.Library.reset();
    }
}

} // namespace fw
