#pragma once
// What the desktop's widgets ask of the main window.

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

namespace fw {
class TConnector;
class TModule;
}

class IDesktopHost {
public:
    virtual ~IDesktopHost() = default;
    // The engine's lock rule (TFlarewaveSettings::DesktopLocked).
    virtual bool Locked() const = 0;
    virtual bool ShowTooltips() const { return true; }
    // Status-bar panels 2 to 4: the pin under the pointer, or empty.
    virtual void ShowPinStatus(const fw::TConnector* pin) = 0;
    virtual void OpenContextMenu(fw::TModule& module, const QPoint& globalPos) = 0;
    virtual void OpenPopupMenu(const QPoint& globalPos) = 0;
    // The module's settings button: a details window for it.
    virtual void SettingsClicked(fw::TModule& module) = 0;
    // Frees the details window that serves the module, if any.
    virtual void CloseDetails(fw::TModule& module) = 0;
    // Modules being placed (from a menu or pasted) that the user cancelled: delete them.
    virtual void RemovePlaced(const std::vector<fw::TModule*>& modules) = 0;
    // Asks for a new title (the rename of a title click); false on Cancel.
    virtual bool AskTitle(const QString& current, QString& answer) = 0;
    // Runs a command; an error it raises is shown in the status bar.
    virtual void RunCommand(const std::function<void()>& command) = 0;
    // Runs a command that edits the desktop as one undoable step.
    virtual void RecordEdit(const char* /*what*/, const std::function<void()>& edit) { RunCommand(edit); }
    // Modules that followed the pointer (placed from the main menu, pasted) were dropped.
    virtual void PlacedDropped() {}
    // A fault of the module was caught and is marked on its panel (see IDesktopPort). Also
    // called from inside a processing pass: nothing here may stop the clock.
    virtual void ModuleFaulted(fw::TModule&, const std::string&) {}
};
