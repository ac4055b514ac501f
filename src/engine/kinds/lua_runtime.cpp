#include "engine/kinds/lua_runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace fw {
namespace {

lua_State* MakeState(TLuaGuard* guard) {
    return guard ? lua_newstate(TLuaGuard::Allocate, guard) : luaL_newstate();
}

LuaStateMaker stateMaker = MakeState;

// Processor time of the calling thread: time given to other threads is no time the script took.
int64_t ThreadNanoseconds() {
#ifdef CLOCK_THREAD_CPUTIME_ID
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0) return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
#endif
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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

// Where the script proper begins: past a byte-order mark and a first "#" line (its line end
// kept, so line numbers stay).
size_t ScriptStart(const std::string& text) {
    size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    if (text.compare(start, 1, "#") == 0) start = std::min(text.find('\n', start), text.size());
    return start;
}

} // namespace

void* TLuaGuard::Allocate(void* data, void* block, size_t oldSize, size_t newSize) {
    auto& guard = *static_cast<TLuaGuard*>(data);
    const size_t old = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        guard.used_ -= old;
        return nullptr;
    }
    // Only a call is refused: what the host itself puts into the state is never the runaway.
    if (newSize > old && guard.inCall_ && guard.used_ - old + newSize > guard.limits_.MemoryBytes) {
        guard.stop_ = Stop::Memory;
        return nullptr;
    }
    void* moved = std::realloc(block, newSize);
    if (!moved) {
        if (newSize > old) return nullptr;
        moved = block; // the runtime counts on a shrink never failing
    }
    guard.used_ = guard.used_ - old + newSize;
    return moved;
}

void TLuaGuard::Hook(lua_State* state, lua_Debug*) {
    void* data = nullptr;
    if (lua_getallocf(state, &data) != Allocate) return; // a state without a guard has no limits
    auto& guard = *static_cast<TLuaGuard*>(data);
    if (!guard.inCall_) return;
    if (guard.stop_ == Stop::None) {
        const int64_t now = ThreadNanoseconds();
        if (guard.timedSerial_ != guard.serial_) {
            guard.timedSerial_ = guard.serial_;
            guard.callStartNs_ = now;
            return;
        }
        if (now - guard.callStartNs_ <= guard.limits_.CallNs) return;
        guard.stop_ = Stop::Time;
    }
    // Scripts have no pcall to catch it with: the error ends the call.
    luaL_error(state, "the call ran past its time");
}

void TLuaGuard::TimeCalls(lua_State* state) {
    if (Timed(state)) return;
    // Compiled code never calls the hook: a loop once compiled could not be stopped.
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_FLUSH);
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(state, Hook, LUA_MASKCOUNT, HookInstructions);
}

bool TLuaGuard::Timed(lua_State* state) { return lua_gethook(state) == Hook; }

bool MayRunLong(const std::string& text) {
    // Only a loop or a function (which may call itself) runs an instruction twice in one call,
    // and both take a keyword; the words may stand anywhere, in a comment too: a false alarm
    // costs only the hook's time.
    for (const char* word : {"while", "for", "repeat", "goto", "function"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

lua_State* NewLuaState(TLuaGuard* guard) {
    lua_State* state = stateMaker(guard);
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
    int status = luaL_loadbufferx(state, chunk, std::strlen(chunk), chunk, "t");
    if (status == 0) status = lua_pcall(state, 0, 0, 0);
    return Settle(state, top, status);
}

bool LuaDoFile(lua_State* state, const char* path) {
    int top = lua_gettop(state);
    int status = luaL_loadfilex(state, path, "t");
    if (status == 0) status = lua_pcall(state, 0, 0, 0);
    return Settle(state, top, status);
}

bool IsLuaByteCode(const std::string& text) {
    size_t start = ScriptStart(text);
    if (text.compare(start, 2, "\r\n") == 0)
        start += 2;
    else if (start < text.size() && (text[start] == '\n' || text[start] == '\r'))
        ++start;
    return start < text.size() && text[start] == LUA_SIGNATURE[0];
}

bool TLuaChunk::Load(lua_State* state, const std::string& text, const std::string& name, std::string* error) {
    Release(state);
    if (IsLuaByteCode(text)) {
        if (error) *error = name + " is byte code, which is not run: only Lua source text is";
        return false;
    }
    const size_t start = ScriptStart(text);
    const std::string chunkName = "@" + name;
    if (luaL_loadbufferx(state, text.data() + start, text.size() - start, chunkName.c_str(), "t") != 0) {
        if (error) {
            const char* message = lua_tostring(state, -1);
            *error = message ? message : "the script does not compile";
        }
        lua_pop(state, 1);
        return false;
    }
    ref_ = luaL_ref(state, LUA_REGISTRYINDEX);
    return true;
}

void TLuaChunk::Release(lua_State* state) {
    if (ref_ == LUA_NOREF) return;
    if (state) luaL_unref(state, LUA_REGISTRYINDEX, ref_);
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
