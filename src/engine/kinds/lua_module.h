#pragma once
// Lua script modules: a script file whose header comment lines declare the pins, run by a state
// of its own on every action.

#include <string>
#include <vector>

#include "engine/module/module.h"

namespace fw {

// What a script's header declares.
struct TLuaHeader {
    std::vector<std::string> Inputs, Outputs;
    std::string Message, Caption; // set when the header is refused: no pins
};

// Reads the header of a script text; fileName names the module in the default header.
TLuaHeader ReadLuaHeader(const std::string& text, const std::string& fileName);

// The value that dooutput stores, shared by every script module.
double& LuaResult();

class TLuaModuleKind final : public IModuleKind {
public:
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
};

} // namespace fw
