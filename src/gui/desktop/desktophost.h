#pragma once
// What the desktop's widgets ask of the main window.

#include <QPoint>

#include <functional>

namespace fw {
class TConnector;
class TModule;
}

class IDesktopHost {
public:
    virtual ~IDesktopHost() = default;
    virtual bool Locked() const = 0;
    // Status-bar panels 2 to 4: the pin under the pointer, or empty.
    virtual void ShowPinStatus(const fw::TConnector* pin) = 0;
    virtual void OpenContextMenu(fw::TModule& module, const QPoint& globalPos) = 0;
    virtual void OpenPopupMenu(const QPoint& globalPos) = 0;
    virtual void SettingsClicked(fw::TModule& module) = 0;
    // Runs a command; an error it raises is shown in the status bar.
    virtual void RunCommand(const std::function<void()>& command) = 0;
};
