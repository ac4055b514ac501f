#pragma once
// What the engine asks of whoever shows a desktop: the GUI implements these, tests and the
// command-line tool use the defaults, which show nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/tell.h"

namespace fw {

class TModule;
class TConnector;

class IDesktopPort {
public:
    virtual ~IDesktopPort() = default;
    // Makes the module's panel (hidden) and returns the handle its create() receives: never
    // null, one per panel, valid for the module's life. Without a view the module itself names it.
    virtual void* CreatePanel(TModule& module) { return &module; }
    // The module is being taken down: drop every reference to it and its pins; the panel
    // itself goes in DestroyPanel, after the module's destroy has run.
    virtual void ModuleDestroying(TModule&) {}
    virtual void DestroyPanel(TModule&) {}
    // Geometry, visibility, title, colour, layer, selection or scene flag changed.
    virtual void ModuleChanged(TModule&) {}
    // The pin's colour, border or number changed.
    virtual void PinChanged(TConnector&) {}
    // The order of Modules changed: restack the panels.
    virtual void ZOrderChanged() {}
    // Links were made, removed or highlighted: repaint them.
    virtual void LinksChanged() {}
    virtual void SetVisible(bool) {}
    // Width in pixels of a title in the title font.
    virtual int TitleWidth(const std::string& title) { return static_cast<int>(title.size()) * 7; }
    // Frees the details window that serves the module, if any (which hides its settings).
    virtual void CloseDetails(TModule&) {}
    // A fault of the module (or of a module inside it, for a component) was caught, and is
    // marked on it now; the message is also on stderr. Called once per kind of fault, also from
    // inside a processing pass: nothing here may stop the clock.
    virtual void ModuleFaulted(TModule&, const std::string&) {}
};

// Messages and questions for the user: message boxes in the window, stderr in the tool.
class IUserPrompts : public IMessageBox {
public:
    // The DLOP replacement dialog over the catalogued DLOPs: false when it was not closed with
    // OK (or the list is empty), else the chosen file name.
    virtual bool PickDlop(const std::vector<std::string>& dlops, std::string& chosen) = 0;
};

// The trace of the processing pass, when the trace window is open.
class ITraceSink {
public:
    virtual ~ITraceSink() = default;
    virtual void BeginTrace() = 0;
    virtual void TraceLine(const char* text) = 0;
    virtual void EndTrace() = 0;
};

} // namespace fw
