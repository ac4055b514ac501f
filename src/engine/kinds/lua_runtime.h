#pragma once
// The binding over the Lua runtime (LuaJIT, linked at build time): states with no standard
// library, host functions as globals, chunks from source text, and calls under a budget.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <lua.hpp>

namespace fw {

// What one call into a state may take: its time is the calling thread's processor time (time
// the system gave to other threads does not count), its memory is all the state holds.
struct TLuaLimits {
    int64_t CallNs = 2'000'000;
    size_t MemoryBytes = size_t{64} << 20;
};

// Keeps a state to its limits: its allocator counts the memory and refuses what passes the cap,
// and an instruction count hook stops a call that runs past its time. Lives as long as its
// state.
//
// Compiled code never calls the hook, so a loop once compiled could not be stopped; and the
// hook costs every interpreted instruction some time. So both stay as they are (the JIT compiler
// on, no hook) until the state gets code that may run long (MayRunLong): code without a loop or
// a function runs each instruction at most once per call, and every function a state ever had
// came with code that switched the compiler off and the hook on, for good.
class TLuaGuard {
public:
    // From now on the state's calls are timed: the compiler off (its code thrown away), the
    // hook on.
    static void TimeCalls(lua_State* state);
    static bool Timed(lua_State* state);

    enum class Stop : uint8_t { None, Time, Memory };

    // A call begins under these limits; its time counts from the first hook it meets, so a short
    // call never reads a clock.
    void BeginCall(const TLuaLimits& limits) {
        limits_ = limits;
        ++serial_;
        stop_ = Stop::None;
        inCall_ = true;
    }
    void EndCall() { inCall_ = false; }
    // Why the last call was stopped.
    Stop Stopped() const { return stop_; }
    size_t Used() const { return used_; }
    const TLuaLimits& Limits() const { return limits_; }

    // The allocator and the hook of guarded states.
    static void* Allocate(void* guard, void* block, size_t oldSize, size_t newSize);
    static void Hook(lua_State* state, lua_Debug*);
    // Instructions between two looks at the clock: some microseconds of interpreted code.
    static constexpr int HookInstructions = 10000;

private:
    TLuaLimits limits_;
    size_t used_ = 0;
    uint32_t serial_ = 0, timedSerial_ = 0;
    int64_t callStartNs_ = 0;
    Stop stop_ = Stop::None;
    bool inCall_ = false;
};

// Whether a script's text may run an instruction more than once in a call: it has a loop, or
// makes functions. Errs towards yes.
bool MayRunLong(const std::string& text);

// A state with nothing but the language in it, or null when the runtime cannot make one. With a
// guard, the state keeps to the guard's limits during its calls (BeginCall .. EndCall; time once
// TimeCalls was called); without one it has none. The JIT compiler is on, but its library leaves
// no global behind.
lua_State* NewLuaState(TLuaGuard* guard = nullptr);
void CloseLuaState(lua_State* state);

// Lets tests stand in for a runtime that cannot make states; null restores the real one.
using LuaStateMaker = lua_State* (*)(TLuaGuard* guard);
void SetLuaStateMaker(LuaStateMaker maker);

// Makes a C function the global name of the state.
void RegisterLuaFunction(lua_State* state, const char* name, lua_CFunction function);

// Compile and run a text or a file; false when either step fails. Only source text is compiled.
bool LuaDoString(lua_State* state, const char* chunk);
bool LuaDoFile(lua_State* state, const char* path);

// A script compiled once into the state's registry, run as often as wanted.
class TLuaChunk {
public:
    // Compiles the text of a script named name in errors ("name:line: ..."), a byte-order mark
    // and a first "#" line left out as for a file. False (and no chunk) when it does not
    // compile; error then says why. Byte code is refused: the runtime does not check it, and
    // crafted byte code reaches outside the state.
    bool Load(lua_State* state, const std::string& text, const std::string& name, std::string* error = nullptr);
    void Release(lua_State* state);
    bool Loaded() const { return ref_ != LUA_NOREF; }
    // Runs the compiled chunk; false when there is none or it fails.
    bool Run(lua_State* state) const;
    // Pushes the compiled function, to be called by other Lua code.
    void Push(lua_State* state) const { lua_rawgeti(state, LUA_REGISTRYINDEX, ref_); }

private:
    int ref_ = LUA_NOREF;
};

// Whether a script's text (past a byte-order mark and a "#" line) is byte code.
bool IsLuaByteCode(const std::string& text);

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
