#pragma once
// What the scene and program managers ask of the windows that show them and of the main window.
// The GUI implements these; tests fake them; null pointers stand for a user who declines.

#include <string>

namespace fw {

// Questions and messages for the user.
class ISceneQuestions {
public:
    virtual ~ISceneQuestions() = default;
    // A Yes/No box with a question icon; true for Yes.
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // An input box; gives back initial when it is cancelled.
    virtual std::string AskText(const std::string& caption, const std::string& prompt,
                                const std::string& initial) = 0;
    // A plain message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

// The window that shows a manager: called after every change of what it shows (lists, names,
// selection, fade box, check boxes), also when the change came from a tick or a module.
class IManagerView {
public:
    virtual ~IManagerView() = default;
    virtual void StateChanged() = 0;
};

// The main window as the program manager needs it.
class IProgramHost {
public:
    virtual ~IProgramHost() = default;
    // The desktop's file; empty while it has never been saved.
    virtual std::string CurrentFile() = 0;
    // Save: asks for a file name when there is none and saves the desktop with its programs
    // (which comes back to TProgramManager::SaveDesktop); false when the user cancelled.
    virtual bool SaveCurrentDesktop() = 0;
};

} // namespace fw
