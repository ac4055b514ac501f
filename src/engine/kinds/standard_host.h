#pragma once
// A host with every module kind of this build registered: the session's, and the one of tools
// and tests that open desktops without a session.

#include "engine/desktop/desktop.h"
#include "engine/kinds/component_module.h"
#include "engine/kinds/dlop_module.h"
#include "engine/kinds/lua_module.h"

namespace fw {

class TStandardHost final : public THostContext {
public:
    TStandardHost(TFlarewaveSettings& settings, const TCatalog& catalog);
    TStandardHost(const TStandardHost&) = delete;
    TStandardHost& operator=(const TStandardHost&) = delete;

private:
    TLibraryModuleKind library_;
    TDlopModuleKind dlop_;
    TComponentModuleKind component_;
    TComponentInKind componentIn_;
    TComponentOutKind componentOut_;
    TLuaModuleKind lua_;
};

} // namespace fw
