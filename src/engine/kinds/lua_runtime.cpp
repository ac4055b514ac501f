#include "engine/kinds/lua_runtime.h"

#include <algorithm>

namespace fw {
namespace {

lua_State* MakeState() { return luaL_newstate(); }

LuaStateMaker stateMaker = MakeState;

int OpenJit(lua_State* state) {
    lua_pushcfunction(state, luaopen_jit);
    lua_pushstring(state, LUA_JITLIBNAME);
    lua_call(state, 1, 0);
    return 0;
}

// The library's table would be a global a script could reach: only the compiler stays.
void SwitchOnJit(lua_State* state) {
    if (lua_cpcall(state, OpenJit, nullptr) != 0) lua_pop(state, 1);
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, LUA_JITLIBNAME);
}

// Drops whatever a failed step left on the stack (its error message).
bool Settle(lua_State* state, int top, int status) {
    lua_settop(state, top);
    return status == 0;
}

} // namespace

lua_State* NewLuaState() {
    lua_State* state = stateMaker();
    if (state) SwitchOnJit(state);
    return state;
}

void CloseLuaState(lua_State* state) {
    if (state) lua_close(state);
}

void SetLuaStateMaker(LuaStateMaker maker) { stateMaker = maker ? maker : MakeState; }

void RegisterLuaFunction(lua_State* state, const char* name, lua_CFunction function) {
    lua_pushstring(state, name);
    lua_pushcclosure(state, function, 0);
    lua_settable(state, LUA_GLOBALSINDEX);
}

bool LuaDoString(lua_State* state, const char* chunk) {
    int top = lua_gettop(state);
    int status = luaL_loadstring(state, chunk);
    if (status == 0) status = lua_pcall(state, 0, 0, 0);
    return Settle(state, top, status);
}

bool LuaDoFile(lua_State* state, const char* path) {
    int top = lua_gettop(state);
    int status = luaL_loadfile(state, path);
    if (status == 0) status = lua_pcall(state, 0, 0, 0);
    return Settle(state, top, status);
}

bool TLuaChunk::Load(lua_State* state, const std::string& text, const std::string& path) {
    Release(state);
    // As for a file: a first line that begins with "#" is skipped, its line end kept.
    size_t start = text.starts_with('#') ? std::min(text.find('\n'), text.size()) : 0;
    const std::string name = "@" + path;
    if (luaL_loadbuffer(state, text.data() + start, text.size() - start, name.c_str()) != 0) {
        lua_pop(state, 1);
        return false;
    }
    ref_ = luaL_ref(state, LUA_REGISTRYINDEX);
    return true;
}

void TLuaChunk::Release(lua_State* state) {
    if (ref_ == LUA_NOREF) return;
    luaL_unref(state, LUA_REGISTRYINDEX, ref_);
    ref_ = LUA_NOREF;
}

bool TLuaChunk::Run(lua_State* state) const {
    if (ref_ == LUA_NOREF) return false;
    int top = lua_gettop(state);
    lua_rawgeti(state, LUA_REGISTRYINDEX, ref_);
    return Settle(state, top, lua_pcall(state, 0, 0, 0));
}

void PinLuaNames(lua_State* state, std::initializer_list<const char*> names) {
    lua_settop(state, 0);
    for (const char* name : names) lua_pushstring(state, name);
}

void SetLuaGlobal(lua_State* state, int nameSlot, double value) {
    lua_pushvalue(state, nameSlot);
    lua_pushnumber(state, value);
    lua_rawset(state, LUA_GLOBALSINDEX);
}

double LuaGlobalNumber(lua_State* state, int nameSlot) {
    lua_pushvalue(state, nameSlot);
    lua_rawget(state, LUA_GLOBALSINDEX);
    double value = lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
}

bool LuaGlobalIs(lua_State* state, int nameSlot, lua_CFunction function) {
    lua_pushvalue(state, nameSlot);
    lua_rawget(state, LUA_GLOBALSINDEX);
    bool same = lua_tocfunction(state, -1) == function;
    lua_pop(state, 1);
    return same;
}

bool CallLuaGlobal(lua_State* state, int functionSlot, int argumentSlot) {
    int top = lua_gettop(state);
    lua_pushvalue(state, functionSlot);
    lua_rawget(state, LUA_GLOBALSINDEX);
    lua_pushvalue(state, argumentSlot);
    lua_rawget(state, LUA_GLOBALSINDEX);
    return Settle(state, top, lua_pcall(state, 1, 0, 0));
}

} // namespace fw
