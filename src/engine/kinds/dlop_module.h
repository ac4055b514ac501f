#pragma once
// The DLOP kind: a light-output library becomes an output module with one input per channel,
// and every change of a channel's level is handed to the library.

#include "engine/module/module.h"

namespace fw {

// The module's name when its library could not be used.
inline constexpr const char* DlopNotLoadedName = "DLOP not loaded";

// Each instance loads its library itself; instances on different desktops share the one copy
// the system keeps, and each calls DLO_init and DLO_done once. A library that reports more
// channels than a module has pins drives only its first FW_MAX_PINS channels.
class TDlopModuleKind final : public IModuleKind {
public:
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
};

} // namespace fw
