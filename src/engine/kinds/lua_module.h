#pragma once
// Lua script modules: a script file whose header comment lines declare the pins, run by a state
// of its own on every action.

#include <map>
#include <memory>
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

// What is known of one script file, shared by every module that runs it.
struct TLuaScriptFile;

class TLuaModuleKind final : public IModuleKind {
public:
    TModuleRecord* Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) override;
    // A script runs on every input each pass: those no link feeds get zero arrays.
    bool FeedsZeros() const override { return true; }

private:
    // The record of the file at path, made at its first module.
    std::shared_ptr<TLuaScriptFile> FileRecord(const std::string& path);

    // By path: a show of many modules of one script looks at its file once a pass, not once
    // a module. A record goes with the last module of its file.
    std::map<std::string, std::weak_ptr<TLuaScriptFile>> files_;
};

} // namespace fw
