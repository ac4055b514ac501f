#pragma once
// The open desktop as a document: its file, its programs and scenes, whether it differs from
// what was saved, and the commands that open, save and close it. The window and the
// command-line tool share it.

#include <functional>
#include <string>
#include <vector>

#include "engine/scenes/ports.h"
#include "engine/scenes/programs.h"
#include "platform/file_set.h"

namespace fw {

class TSession;
class TModule;

class TDocument final : public IProgramHost {
public:
    explicit TDocument(TSession& session);

    TProgramManager& Programs() { return programs_; }
    TSceneManager& Scenes() { return programs_.Scenes(); }

    // The desktop file saves go to; empty while the desktop was never saved, came from XML, or
    // was not read whole (then a save asks for a new name).
    std::string CurrentFile() override { return currentFile_; }
    // The window's Save command (dialog included); the tool has none and answers false.
    std::function<bool()> SaveCommand;
    bool SaveCurrentDesktop() override { return SaveCommand && SaveCommand(); }
    // Runs after the file, the incomplete mark or the modified state changed, for the caption.
    std::function<void()> FileChanged;
    // Asked before a module's request replaces the desktop; false keeps it. Unset: it goes.
    std::function<bool()> MayDiscard;
    // The desktop was emptied to be replaced (new, open, close): edits recorded on it are void.
    std::function<void()> Replaced;

    // The name the user knows the show by: the file name part of the file it came from or
    // was saved as; empty for a new desktop.
    std::string ShowName() const;
    // Why the desktop was not read whole; empty when it was.
    const std::string& Incomplete() const { return incomplete_; }
    // The show differs from its files: a desktop edit (told by the window's undo stack), the
    // programs or scenes, or a restored recovery copy that was not saved yet.
    bool Modified() const { return desktopModified_ || restored_ || programs_.Modified(); }
    void SetDesktopModified(bool modified);

    // Each holds the clock stopped and link painting suspended, released also on failure.
    void CloseDesktop();
    void NewDesktop();
    // A desktop text file with its program index and programs. A save that a crash
    // interrupted is finished first. A file that cannot be read whole leaves the desktop
    // marked incomplete (what was read stays, no programs are read) and says so.
    void OpenDesktop(const std::string& file);
    // A desktop XML file (root "flarewavedesktop"): no programs, no current file.
    void OpenDesktopXml(const std::string& file);
    // Opens either form, told apart by the XML root element.
    void OpenAny(const std::string& file);
    // Writes the desktop, its current program and the index under file as one set; saving
    // under a new name first copies every program file. Nothing changes when it throws.
    void SaveDesktop(const std::string& file);
    void SaveDesktopXml(const std::string& file);
    // Deletes a module, and its entries from the scenes of every program.
    void DeleteModule(TModule& module);

    // The whole show as files named desktop.fwd, desktop.fwp and desktop.NNN in folder: the
    // other programs' files are copied from the show's.
    std::vector<TFileBytes> ShowCopy(const std::string& folder) const;
    // Opens a copy that ShowCopy wrote, with currentProgram loaded, as the show of file (empty
    // for one never saved), marked as not saved.
    void RestoreCopy(const std::string& copyFile, const std::string& file, int currentProgram);

private:
    template <typename Fn> void Bracketed(Fn&& work);
    void SetCurrentFile(const std::string& file);
    void Notify();
    void MarkIncomplete(const std::string& file, const std::string& reason);

    TSession& session_;
    TProgramManager programs_;
    std::string currentFile_;
    std::string sourceFile_; // the file the desktop came from, also when it was not read whole
    std::string incomplete_;
    bool desktopModified_ = false;
    bool restored_ = false;
};

// The journal that marks a save of the show of desktopFile as made.
std::string SaveJournalOf(const std::string& desktopFile);
// Finishes a save of the show that a crash interrupted and removes stale temporaries.
bool SettleShow(const std::string& desktopFile);

} // namespace fw
