#pragma once
// The binding over the Lua runtime (LuaJIT, linked at build time): states with no standard
// library, host functions as globals, chunks from text and files.

#include <initializer_list>
#include <string>

#include <lua.hpp>

namespace fw {

// A state with nothing but the language in it, or null when the runtime cannot make one.
// The JIT compiler is switched on, but its library leaves no global behind.
lua_State* NewLuaState();
void CloseLuaState(lua_State* state);

// Lets tests stand in for a runtime that cannot make states; null restores the real one.
using LuaStateMaker = lua_State* (*)();
void SetLuaStateMaker(LuaStateMaker maker);

// Makes a C function the global name of the state.
void RegisterLuaFunction(lua_State* state, const char* name, lua_CFunction function);

// Compile and run a text or a file; false when either step fails.
bool LuaDoString(lua_State* state, const char* chunk);
bool LuaDoFile(lua_State* state, const char* path);

// A script compiled once into the state's registry, run as often as wanted.
class TLuaChunk {
public:
    // Compiles the text of the file at path (named by it in errors, a first "#" line left out as
    // for a file); false (and no chunk) on a syntax error.
    bool Load(lua_State* state, const std::string& text, const std::string& path);
    void Release(lua_State* state);
    bool Loaded() const { return ref_ != LUA_NOREF; }
    // Runs the compiled chunk; false when there is none or it fails.
    bool Run(lua_State* state) const;
    // Pushes the compiled function, to be called by other Lua code.
    void Push(lua_State* state) const { lua_rawgeti(state, LUA_REGISTRYINDEX, ref_); }

private:
    int ref_ = LUA_NOREF;
};

// Global names pushed once to the bottom of a state's stack, so that setting or reading a
// global on every action makes no string. Slots count from 1 in the order given; everything
// else the binding does leaves them in place.
void PinLuaNames(lua_State* state, std::initializer_list<const char*> names);
void SetLuaGlobal(lua_State* state, int nameSlot, double value);
// The global as a number (0 when it is none), and whether it is that C function.
double LuaGlobalNumber(lua_State* state, int nameSlot);
bool LuaGlobalIs(lua_State* state, int nameSlot, lua_CFunction function);
// Calls the global function with the global argument, as the chunk "function(argument)" would.
bool CallLuaGlobal(lua_State* state, int functionSlot, int argumentSlot);

} // namespace fw
