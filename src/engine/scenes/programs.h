#pragma once
// The program manager: the programs of the desktop, which one is current, and the program
// index and files beside the desktop file. It owns the program state and the scene manager
// that holds the current program's scenes. Everything the program manager window shows or
// enables is state here; the window only binds to it.

#include <functional>
#include <string>
#include <vector>

#include "engine/scenes/services.h"
#include "platform/file_set.h"
#include "engine/scenes/ports.h"
#include "engine/scenes/scene.h"
#include "engine/scenes/scenes.h"

namespace fw {

class TDesktop;
class TModule;
class TProgramManager;

// What the load timer needs to serve the program switches that modules ask for.
class TProgramSwitcher final : public IProgramService {
public:
    explicit TProgramSwitcher(TProgramManager& programs) : programs_(programs) {}
    int ProgramCount() override;
    int CurrentProgram() override;
    bool SwitchingDisabled() override;
    void OpenProgram(int index) override;

private:
    TProgramManager& programs_;
};

class TProgramManager {
public:
    // desktop: the main desktop (its host gives the clock).
    explicit TProgramManager(TDesktop& desktop);
    TProgramManager(const TProgramManager&) = delete;
    TProgramManager& operator=(const TProgramManager&) = delete;

    TSceneManager& Scenes() { return scenes_; }
    TDesktop& Desktop() const { return desktop_; }
    const TSceneManager& Scenes() const { return scenes_; }
    // For TTickService::SetProgramService (and SetSceneService(&Scenes())).
    IProgramService& Service() { return switcher_; }

    void SetHost(IProgramHost* host) { host_ = host; }
    // Also the scene manager's.
    void SetQuestions(ISceneQuestions* questions);
    void SetView(IManagerView* view) { view_ = view; }

    // --- State the window shows ---
    const TProgramState& State() const { return state_; }
    const std::vector<std::string>& ProgramList() const { return state_.ProgramList; }
    const std::vector<std::string>& Names() const { return state_.Names; }
    int Count() const { return state_.Count(); }
    int CurrentProgram() const { return state_.CurrentProgram; }
    const std::string& CurrentProgramName() const { return state_.CurrentProgramName; }
    // The list selection; -1: none.
    int Selected() const { return selected_; }
    void Select(int index);
    // "Fade time (ms):" with "&Override".
    TFadeBox& Fade() { return state_.Fade; }
    const TFadeBox& Fade() const { return state_.Fade; }
    // "Do not &switch programs automatically".
    bool NoAutoSwitch = false;

    // What the toolbar and the popup enable.
    bool CanOpen() const { return state_.Valid(selected_); } // also Rename, Delete, Duplicate
    bool CanMoveUp() const { return selected_ > 0 && selected_ < Count(); }
    bool CanMoveDown() const { return selected_ >= 0 && selected_ + 1 < Count(); }
    bool CanApplyFadeToAllPrograms() const { return Count() > 1; }

    // --- Operations ---
    int NextFreeProgramNumber() const;
    bool ConfirmDesktopSaved();
    bool SaveCurrentProgram();
    // Adds a program "Program" after the others; the current program stays current.
    bool NewProgram();
    // Saves the current program and loads the one at index; true at once when it is current.
    bool OpenProgram(int index);
    // Makes index current and loads it without saving the current program first.
    void ActivateProgram(int index);
    std::string ProgramName(int index) const;

    // --- Commands of the window (on the selected program) ---
    void New() { NewProgram(); }
    void Open();   // also a double-click
    void Rename();
    void Delete();
    void Duplicate();
    void MoveUp();
    void MoveDown();
    // Fade box popup "Apply to All Programs".
    void ApplyFadeToAllPrograms();

    // --- The main window's desktop operations ---
    // CloseDesktop: no programs and no scenes.
    void CloseDesktop();
    // NewDesktop: the one program 0 "Program", current; its file is written at the first save.
    void NewDesktop();
    // OpenDesktop, after NewDesktop and reading the desktop file: the programs of its index,
    // the first one loaded. Throws when the index exists but cannot be read. An entry whose
    // program file is missing is left out; gives the files of those left out.
    std::vector<std::string> LoadProgramList(const std::string& desktopFile);
    void SaveProgramList(const std::string& desktopFile);
    // The files a save under file writes, as one set: the other programs' files copied from
    // those of copyFrom when it is set, the current program, the index.
    std::vector<TFileBytes> ShowFiles(const std::string& copyFrom, const std::string& file) const;
    // The set was written: what is in memory is what the files hold.
    void Saved();
    // The programs or the current program's scenes differ from what was last read or written.
    bool Modified() const;
    // DeleteModule, before the module is destroyed: its entries leave every program.
    void PurgeModuleFromPrograms(const TModule& module);

    // A module's entries in the scenes of every program, so undo can give them back.
    struct TSceneEntry {
        std::string Program; // number
        int Scene = 0;
        int Position = 0;
        std::string Data;
    };
    std::vector<TSceneEntry> SceneEntriesOf(const std::string& moduleId) const;
    // Puts entries back where SceneEntriesOf found them, the current program's in memory (and
    // in its file when the desktop has one, as the purge wrote it), the others' in their files.
    void RestoreSceneEntries(const std::string& moduleId, const std::vector<TSceneEntry>& entries);

private:
    std::string DesktopFile() const;
    std::string FileOf(const std::string& desktopFile, int index) const;
    int IndexOfNumber(const std::string& number) const;
    void SaveCurrentProgramTo(const std::string& desktopFile);
    void Activate(const std::string& desktopFile, int index);
    void SaveIndexIfNamed();
    bool AskYesNo(const std::string& text);
    void Changed();
    size_t ProgramHash() const;
    size_t ListHash() const;
    void ProgramSaved() { programHash_ = ProgramHash(); }

    TDesktop& desktop_;
    TProgramState state_;
    TSceneManager scenes_;
    TProgramSwitcher switcher_{*this};
    IProgramHost* host_ = nullptr;
    ISceneQuestions* questions_ = nullptr;
    IManagerView* view_ = nullptr;
    int selected_ = -1;
    // What the files held when last read or written.
    size_t programHash_ = 0;
    size_t listHash_ = 0;
};

} // namespace fw
