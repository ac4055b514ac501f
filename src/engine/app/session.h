#pragma once
// One running show: the catalog, the desktop, the processing clock and the tick, wired
// together. The window and the command-line tool each make one and supply the ports.

#include <memory>
#include <string>

#include "engine/core/catalog.h"
#include "engine/core/clock.h"
#include "engine/app/document.h"
#include "engine/app/tick.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"

namespace fw {

class TFlarewaveSettings;

struct TSessionPorts {
    IMainThreadWaker& Waker;      // the clock thread asks for a tick
    ILoadTimer& LoadTimer;        // one-shot timer for deferred loads and program switches
    IDesktopPort* Desktop = nullptr;
    IUserPrompts* Prompts = nullptr;
};

class TSession final {
public:
    TSession(TFlarewaveSettings& settings, const std::string& programFolder, const TSessionPorts& ports);
    ~TSession();
    TSession(const TSession&) = delete;
    TSession& operator=(const TSession&) = delete;

    TFlarewaveSettings& Settings() const { return settings_; }
    TCatalog& Catalog() { return catalog_; }
    THostContext& Host() { return host_; }
    TDesktop& Desktop() { return *desktop_; }
    TProcessingClock& Clock() { return *clock_; }
    TTickService& Ticks() { return *ticks_; }
    TDocument& Document() { return *document_; }
    // The settings' grand master and blackout to every output that takes them.
    void TellMaster();

private:
    TFlarewaveSettings& settings_;
    TCatalog catalog_;
    TStandardHost host_; // registers the kinds the desktop's readers make modules of
    std::unique_ptr<TDesktop> desktop_;
    std::unique_ptr<TTickService> ticks_;
    std::unique_ptr<TProcessingClock> clock_;
    std::unique_ptr<TDocument> document_;
};

} // namespace fw
