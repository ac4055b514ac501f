#pragma once
// A desktop: the ordered modules and the selection, ids, layers, z-order, links, and the
// processing pass that carries values through the graph.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/values.h"
#include "engine/desktop/pass.h"
#include "engine/desktop/ports.h"
#include "engine/module/module.h"

namespace fw {

class TFlarewaveSettings;

// What every desktop of the program shares: settings, catalog, module kinds and the clock.
// The kinds are registered by whoever makes the host (TStandardHost: every kind of this build).
class THostContext {
public:
    THostContext(TFlarewaveSettings& settings, const TCatalog& catalog) : Settings(settings), Catalog(catalog) {}

    TFlarewaveSettings& Settings;
    const TCatalog& Catalog;
    IClockControl* Clock = nullptr;
    IUserPrompts* Prompts = nullptr; // null: messages go to stderr, questions are declined
    // A message for the user: a message box through the prompts, else a line on stderr.
    void Tell(const std::string& caption, const std::string& text) const { TellUser(Prompts, caption, text); }
    // While the application is minimized no pin shows the data flow.
    bool IsMinimized = false;

    IModuleKind* Kind(ExternalKind kind) const { return kinds_[kind]; }
    // The kind that makes the modules of that catalog kind from now on; null: none.
    void SetKind(ExternalKind kind, IModuleKind* binder) { kinds_[kind] = binder; }

private:
    std::array<IModuleKind*, ExternalKindCount> kinds_{};
};

struct TBounds {
    int Top = 0, Left = 0, Height = 0, Width = 0;
    bool Any = false;
};

class TDesktop {
public:
    // owner: the component module whose inner desktop this is, or null for the main desktop.
    TDesktop(THostContext& host, IDesktopPort* port = nullptr, TModule* owner = nullptr);
    ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    THostContext& Host() const { return host_; }
    IDesktopPort& Port() const { return *port_; }
    void SetPort(IDesktopPort* port) { port_ = port ? port : &headless_; }
    TModule* OwnerModule() const { return owner_; }
    bool InsideComponent() const { return owner_ != nullptr; }

    const std::vector<TModule*>& Modules() const { return order_; }
    const std::vector<TModule*>& Selection() const { return selection_; }

    // The one way modules are added: refuses a second DLOP of one file, places the module.
    TModule& AddModule(int top, bool visible, const std::string& id, const std::string& fileName, int left);
    // Takes the module down in order (details, links, pins, destroy) and off the lists.
    void DestroyModule(TModule& module);
    // Destroys every module; the view is shown again even when a destroy fails.
    void Clear();

    std::string NewModuleId() const;
    // translation maps ids read from pasted data to the ids their copies got.
    TModule* FindModuleById(const std::string& id, const std::map<long long, std::string>* translation = nullptr) const;
    TModule* FindModuleByFile(const std::string& fileName) const;
    int IndexOfModule(const TModule& module) const;

    void SelectAll(bool select);
    TBounds SelectionBounds() const;
    void SetSelectionVisible(bool visible);
    void SetSelectionLayer(int layer);
    void BringSelectionToFront();
    void SendSelectionToBack();
    void BringModuleToFront(TModule& module);
    // Puts Modules in this order (undo); modules it leaves out keep their places after it.
    void SetOrder(const std::vector<TModule*>& order);
    void SendModuleToBack(TModule& module);
    TColor SelectionColor() const;
    void SetSelectionColor(TColor color);
    void SetSelectionUsedForScene(bool used);
    // Deletes the selection one module at a time through deleteModule (the main window's
    // DeleteModule, which also purges the module from the programs).
    void DeleteSelection(const std::function<void(TModule&)>& deleteModule);
    void ApplyLayerVisibility();
    void RefreshPins();
    void ForwardKey(uint32_t key, int32_t keyData) const;

    // Link painting: nestable; resuming at 0 repaints the links.
    void SuspendPaint() { ++paintLock_; }
    void ResumePaint();
    bool PaintSuspended() const { return paintLock_ > 0; }

    // Links made with the mouse.
    static bool CanLink(const TConnector& a, const TConnector& b);
    // Drops one pin on another: links the output to the input, first removing the input's
    // link and every link that would close a cycle. Other drops do nothing.
    void LinkByDrag(TConnector& dragged, TConnector& target);
    // Removes every link on a path from m that ends in t, so a new link from t to m closes no cycle.
    void BreakLoops(TModule& m, TModule& t);

    TOutput* HighlightedOutput() const { return highlighted_; }
    void Highlight(TOutput& output);
    void Unhighlight();

    TModule* ContextModule = nullptr;
    ITraceSink* Trace = nullptr;
    // A module id the desktop readers leave out, with its links: the module a crash note named,
    // when the user chose to open the show without it. Empty: none.
    std::string SkipModuleId;

    // One processing pass: starts every source and carries its values down every link.
    void Process() { pass_.Run(); }
    TPass& Pass() { return pass_; }

    // For TModule.
    TModule& AppendModule(std::unique_ptr<TModule> module);
    void SelectionChanged(TModule& module);
    // Its id was oldId until now.
    void IdChanged(TModule& module, const std::string& oldId);

private:
    void DestroyAll();
    void IndexId(TModule& module);
    void UnindexId(TModule& module, const std::string& id);
    void OrderChanged() { positionsStale_ = true; }

    THostContext& host_;
    IDesktopPort headless_;
    IDesktopPort* port_;
    TModule* owner_;
    std::unordered_map<TModule*, std::unique_ptr<TModule>> modules_; // owns them
    std::vector<TModule*> order_;                   // Modules: z-order, pass order, saving order
    // The listed modules by id, so reading and pasting a large desktop is no search per module.
    // SetId may give two modules one id: then the first in order_ is the one found.
    std::unordered_multimap<std::string, TModule*> byId_;
    // Each module's place in order_ for saving links; rebuilt when asked after the order changed.
    mutable std::unordered_map<const TModule*, int> positions_;
    mutable bool positionsStale_ = false;
    std::vector<TModule*> selection_;
    int paintLock_ = 0;
    TOutput* highlighted_ = nullptr;
    TPass pass_; // sized as modules are added
};

// Keeps the desktop's view hidden while modules are read into it, and shows it again however
// the reading ends.
class THiddenView {
public:
    explicit THiddenView(TDesktop& desktop) : desktop_(desktop) { desktop_.Port().SetVisible(false); }
    ~THiddenView() { desktop_.Port().SetVisible(true); }
    THiddenView(const THiddenView&) = delete;
    THiddenView& operator=(const THiddenView&) = delete;

private:
    TDesktop& desktop_;
};

} // namespace fw
