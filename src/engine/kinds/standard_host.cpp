/*
 * Hands the base context the address of each kind object it owns, which TModule::Build later looks
 * up by kind.
 */
#include "engine/kinds/standard_host.h"

namespace fw {

TStandardHost::TStandardHost(TFlarewaveSettings& settings, const TCatalog& catalog) : THostContext(settings, catalog) {
    SetKind(ekModule, &library_);
    SetKind(ekDLOP, &dlop_);
    SetKind(ekComponent, &component_);
    SetKind(ekComponentIn, &componentIn_);
    SetKind(ekComponentOut, &componentOut_);
    SetKind(ekLua, &lua_);
}

} // namespace fw
