#pragma once
// The extension catalog: every file that can be placed on a desktop, found once at start-up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/extension_menus.h"
#include "platform/dynlib.h"

namespace fw {

enum ExternalKind : uint8_t { ekModule, ekComponent, ekComponentIn, ekComponentOut, ekLua, ekDLOP };
// A desktop keeps each kind's operations at the kind's number: from 0 without gaps to the last.
inline constexpr size_t ExternalKindCount = ekDLOP + 1;

const char* ExternalKindName(ExternalKind kind);

struct TExternal {
    std::string FileName;                  // the key: name with extension, no folder
    std::string Folder;                    // ends with a separator; empty for the pseudo entries
    ExternalKind Kind = ekModule;
    std::unique_ptr<DynamicLibrary> Library; // ekModule only, loaded until the catalog unloads

    std::string Path() const { return Folder + FileName; }
};

// A file the loaders looked at and left out, with the reason (for `flarewave-cli catalog`).
struct TSkippedFile {
    std::string Path;
    std::string Reason;
};

// The four loaders, in the order they run and the splash shows them.
enum LoaderId { LoaderModules, LoaderComponents, LoaderLua, LoaderDlop };

// What the splash window shows while the loaders run.
class ILoadProgress {
public:
    virtual ~ILoadProgress() = default;
    virtual void LoaderStarted(LoaderId loader) = 0;
    virtual void LoaderFile(LoaderId loader, const std::string& fileName) = 0;
    virtual void LoaderDone(LoaderId loader) = 0;
};

class TCatalog {
public:
    static constexpr int Capacity = 1024;
    static constexpr const char* ComponentInFile = "in_compin.dll";
    static constexpr const char* ComponentOutFile = "out_compout.dll";

    // programFolder ends with a separator; every extension folder lies below it.
    explicit TCatalog(std::string programFolder);
    ~TCatalog();
    TCatalog(const TCatalog&) = delete;
    TCatalog& operator=(const TCatalog&) = delete;

    // Seeds the two pseudo entries and runs the loaders: modules, components, Lua, DLOPs.
    void Discover(ILoadProgress* progress = nullptr);

    // The first entry of that exact (case-sensitive) file name, or null.
    const TExternal* FindExternal(const std::string& fileName) const;

    int ExternalCount() const { return count_; }
    const TExternal& External(int index) const { return externals_[static_cast<size_t>(index)]; }
    const TExtensionMenus& Menus() const { return menus_; }
    const std::vector<TSkippedFile>& Skipped() const { return skipped_; }
    // Files left out because the catalog was full.
    int OverflowCount() const { return overflow_; }
    const std::string& ProgramFolder() const { return programFolder_; }

    // Tells every module library that exports master the grand master (0..FW_MASTER_FULL) and
    // the blackout: after Discover and at every change.
    void TellMaster(int32_t level, bool blackout) const;

    // Calls finish of every module library that exports it, then unloads it. Run once the
    // desktop is closed; the destructor does it too.
    void UnloadLibraries();

private:
    // Appends an entry; false (and a skipped file) when the catalog is full.
    bool Append(const std::string& path, ExternalKind kind, std::unique_ptr<DynamicLibrary> library);
    void Skip(const std::string& path, std::string reason);
    std::vector<std::string> FindFiles(const std::vector<std::string>& folders, const char* mask) const;

    void LoadModules(ILoadProgress* progress);
    void LoadFileKind(ILoadProgress* progress, LoaderId loader, ExternalKind kind,
                      const std::vector<std::string>& paths, TFileMenu& menu,
                      bool (TCatalog::*accept)(const std::string&));
    static bool IsExcludedDll(const std::string& fileName);
    bool IsDlop(const std::string& path);
    void LoadComponents(ILoadProgress* progress);
    void LoadLuaPlugins(ILoadProgress* progress);
    void LoadDLOPs(ILoadProgress* progress);

    std::string programFolder_;
    std::array<TExternal, Capacity> externals_;
    int count_ = 0;
    int overflow_ = 0;
    TExtensionMenus menus_;
    std::vector<TSkippedFile> skipped_;
};

// What the user is told when a desktop names an extension the catalog does not hold.
std::string MissingExtensionMessage(const std::string& fileName);

} // namespace fw
