#pragma once
// The open desktop as a document: its file, its programs and scenes, and the commands that
// open, save and close it. The window and the command-line tool share it.

#include <functional>
#include <string>

#include "engine/scenes/ports.h"
#include "engine/scenes/programs.h"

namespace fw {

class TSession;
class TModule;

class TDocument final : public IProgramHost {
public:
    explicit TDocument(TSession& session);

    TProgramManager& Programs() { return programs_; }
    TSceneManager& Scenes() { return programs_.Scenes(); }

    // The desktop file; empty while the desktop was never saved or came from XML.
    std::string CurrentFile() override { return currentFile_; }
    // The window's Save command (dialog included); the tool has none and answers false.
    std::function<bool()> SaveCommand;
    bool SaveCurrentDesktop() override { return SaveCommand && SaveCommand(); }
    // Runs after CurrentFile changed, for the caption.
    std::function<void()> FileChanged;

    // Each holds the clock stopped and link painting suspended, released also on failure.
    void CloseDesktop();
    void NewDesktop();
    // A desktop text file with its program index and programs.
    void OpenDesktop(const std::string& file);
    // A desktop XML file (root "flarewavedesktop"): no programs, no current file.
    void OpenDesktopXml(const std::string& file);
    // Opens either form, told apart by the XML root element.
    void OpenAny(const std::string& file);
    // Writes the desktop, its current program and the index under file; saving under a new
    // name first copies every program file.
    void SaveDesktop(const std::string& file);
    void SaveDesktopXml(const std::string& file);
    // Deletes a module, and its entries from the scenes of every program.
    void DeleteModule(TModule& module);

private:
    template <typename Fn> void Bracketed(Fn&& work);
    void SetCurrentFile(const std::string& file);

    TSession& session_;
    TProgramManager programs_;
    std::string currentFile_;
};

} // namespace fw
