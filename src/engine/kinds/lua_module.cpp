#include "engine/kinds/lua_module.h"

#include <algorithm>
#include <iostream>
#include <memory>

#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/core/values.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/builtin_record.h"
#include "engine/kinds/lua_runtime.h"
#include "platform/files.h"

namespace fw {
namespace {

constexpr int MaxLevel = FW_MAX_LEVEL;
constexpr size_t NameBufferSize = 65535;

} // namespace

// The file as last looked at: once per pass clock reading, whichever of its modules asks first.
struct TLuaScriptFile {
    std::string Path; // trimmed; empty names no file
    TFileStamp Stamp;
    std::string Text; // what the modules compile
    bool Read = false; // Text is the file's
    int64_t CheckedAt = -1;
    uint64_t Version = 0; // counts the changes seen; a module compiles again when its own is behind
};

namespace {

struct TLuaModule {
    explicit TLuaModule(TModule& module) : Module(module), Settings(module.Desktop().Host().Settings) {}
    ~TLuaModule() { CloseLuaState(LuaState); }
    TLuaModule(const TLuaModule&) = delete;
    TLuaModule& operator=(const TLuaModule&) = delete;

    TModuleRecord Rec{}; // first member: the record's address is the module's
    TModule& Module;
    const TFlarewaveSettings& Settings;
    std::string Name, InputNames, OutputNames;
    TLuaGuard Guard;        // the state's allocator data: lives as long as the state
    lua_State* LuaState = nullptr; // none while the module is halted
    bool Initialised = false;
    // Stopped past its budget: the state is gone; a changed file or Run Module Again makes
    // a new one.
    bool Halted = false;
    // The script runs from its compiled chunk; its file is looked at once per pass (one pass
    // clock reading) for all its modules, and each compiles again when it changed.
    TLuaChunk Chunk;
    int Driver = LUA_NOREF; // runs one action's part in Lua; see MakeDriver
    std::shared_ptr<TLuaScriptFile> File;
    uint64_t Version = 0; // of File, compiled; 0: not yet
};

TLuaModule& Of(TModuleRecord* rec) { return *reinterpret_cast<TLuaModule*>(rec); }

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> DefaultHeader(const std::string& fileName) {
    std::vector<std::string> header{"-- flarewave=1.0", "-- title=" + fileName, "-- caption=" + fileName};
    for (int i = 1; i <= 8; ++i) header.push_back("-- input" + std::to_string(i) + "=Value " + std::to_string(i));
    for (int i = 1; i <= 8; ++i)
        header.push_back("-- output" + std::to_string(i) + "=Processed value " + std::to_string(i));
    return header;
}

// A pin line holds the word before its first "=".
bool IsPinLine(const std::string& line, const char* word) {
    size_t equals = line.find('=');
    size_t at = line.find(word);
    return equals != std::string::npos && at != std::string::npos && at < equals;
}

// Takes the pin lines from line i on. A row keeps what the host can hold (its limit of pins and
// of name text); the lines past that are still the row's, so the next row begins after them.
std::vector<std::string> ReadPins(const std::vector<std::string>& lines, size_t& i, const char* word) {
    std::vector<std::string> names;
    size_t used = 0;
    bool full = false;
    for (; i < lines.size() && IsPinLine(lines[i], word); ++i) {
        if (full || names.size() == FW_MAX_PINS) continue;
        std::string name = lines[i].substr(lines[i].find('=') + 1);
        if (used + name.size() + 1 >= NameBufferSize) {
            full = true;
            continue;
        }
        used += name.size() + 1;
        names.push_back(std::move(name));
    }
    return names;
}

TLuaHeader Refused(const char* caption, const char* message) {
    TLuaHeader header;
    header.Caption = caption;
    header.Message = message;
    return header;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string joined;
    for (const auto& name : names) joined += name + "|";
    return joined;
}

std::string ReadFile(const std::string& path) {
    std::string text;
    ReadWholeFile(path, text);
    return text;
}

// Where each global's name sits on the stack of a module's state.
enum LuaName { nmBridge = 1, nmChannel, nmConnected, nmDooutput };

int DoOutput(lua_State* state) {
    int last = lua_gettop(state);
    LuaResult() = last > 0 ? lua_tonumber(state, last) : 0;
    return 0;
}

// Kinds of a script's faults.
constexpr char Tags[3]{};
constexpr TFaultKind ScriptError = &Tags[0];
constexpr TFaultKind PastTime = &Tags[1];
constexpr TFaultKind PastMemory = &Tags[2];

// A file changed within the last two seconds may change again without its stamp showing it. A
// date ahead of the clock is no such change, or the file would be read at every pass: a stamp is
// ahead exactly when, moved two seconds back, it still counts as lately changed.
bool Settling(const TFileStamp& stamp) {
    TFileStamp earlier = stamp;
    earlier.ModifiedNs -= 2'000'000'000;
    return ChangedLately(stamp) && !ChangedLately(earlier);
}

// Looks at the file once per pass (one pass clock reading), for all its modules.
void LookAt(TLuaScriptFile& file) {
    int64_t now = PassMilliseconds();
    if (now == file.CheckedAt) return;
    file.CheckedAt = now;
    TFileStamp stamp = FileStampOf(file.Path);
    if (stamp == file.Stamp && !Settling(stamp)) return;
    // Read once: what is compared is what is compiled. A file lately written is compared
    // whole, as its stamp may not have moved.
    std::string text;
    bool read = stamp.Exists && ReadWholeFile(file.Path, text);
    if (stamp == file.Stamp && text == file.Text) return;
    file.Stamp = stamp;
    file.Text = std::move(text);
    file.Read = read;
    ++file.Version;
}

// True when the file changed since the module last compiled it.
bool CheckScript(TLuaModule& m) {
    LookAt(*m.File);
    if (m.Version == m.File->Version) return false;
    m.Version = m.File->Version;
    return true;
}

// The first report of each distinct error, with the runtime's file and line; the others counted.
void ReportScriptError(TLuaModule& m, std::string_view error) {
    if (m.Module.Faults().Count(TModuleCall::Action, ScriptError, error)) return;
    ReportFault(m.Module, TModuleCall::Action, ScriptError, error,
                "The Lua script " + ModuleLabel(m.Module) + " failed: " + std::string(error), false);
}

// The error a failed call left on top of the stack.
void ReportTopError(TLuaModule& m) {
    size_t length = 0;
    const char* text = lua_tolstring(m.LuaState, -1, &length);
    ReportScriptError(m, text ? std::string_view(text, length) : std::string_view("an error without a message"));
}

void Compile(TLuaModule& m) {
    std::string error;
    if (!m.File->Read) {
        m.Chunk.Release(m.LuaState);
        return;
    }
    if (MayRunLong(m.File->Text)) TLuaGuard::TimeCalls(m.LuaState);
    // Named by its file name: the runtime cuts longer chunk names in its messages.
    if (!m.Chunk.Load(m.LuaState, m.File->Text, m.Name, &error)) ReportScriptError(m, error);
}

TLuaLimits Limits(const TFlarewaveSettings& settings) {
    TLuaLimits limits;
    limits.CallNs = int64_t{std::max(settings.ScriptTimeBudget, 1)} * 1'000'000;
    limits.MemoryBytes = size_t{static_cast<uint32_t>(std::max(settings.ScriptMemoryCap, 1))} << 20;
    return limits;
}

uint16_t ClampedResult() {
    double& result = LuaResult();
    if (result > MaxLevel) result = MaxLevel;
    if (!(result >= 0)) result = 0; // also not a number
    return static_cast<uint16_t>(result);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void FillAvx2(FwValue* values, FwValue level) {
    std::fill_n(values, FW_VALUE_COUNT, level);
}
#endif

// Half the time of an action went into this fill with 16-byte stores.
void Fill(FwValue* values, FwValue level) {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return FillAvx2(values, level);
#endif
    std::fill_n(values, FW_VALUE_COUNT, level);
}

// Setting the globals and running the script from C costs an entry into the runtime for each
// step; this function does them in one. It returns bridge when dooutput is still the host's,
// so the call is read off at once, and nothing else. A script that fails ends it early; a
// script that does not compile is not run.
constexpr const char* DriverSource = "local host = ...\n"
                                     "return function(script, connected_, bridge_, channel_, emit)\n"
                                     "  connected = connected_ bridge = bridge_ channel = channel_\n"
                                     "  if script then script() end\n"
                                     "  if emit and dooutput == host then return bridge end\n"
                                     "end\n";

int MakeDriver(lua_State* L) {
    if (luaL_loadstring(L, DriverSource) != 0) return LUA_NOREF;
    lua_pushvalue(L, nmDooutput);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        lua_pop(L, 1);
        return LUA_NOREF;
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void CloseState(TLuaModule& m) {
    m.Chunk.Release(nullptr);
    CloseLuaState(m.LuaState);
    m.LuaState = nullptr;
    m.Driver = LUA_NOREF;
    m.Initialised = false;
}

// A state of its own for the module, without the compiler: dooutput, the pinned names and the
// driver; false when the runtime makes none.
bool OpenState(TLuaModule& m) {
    lua_State* state = NewLuaState(&m.Guard);
    if (!state) return false;
    RegisterLuaFunction(state, "dooutput", DoOutput);
    // Only a script without loops or functions keeps the compiler (see TimeCalls), and it runs
    // each line once an action: its traces gain nothing, while a thousand states' machine code
    // crowds the caches. Interpreted, 1000 one-line modules take a quarter less time a pass.
    luaJIT_setmode(state, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    PinLuaNames(state, {"bridge", "channel", "connected", "dooutput"});
    const int driver = MakeDriver(state);
    if (driver == LUA_NOREF) {
        CloseLuaState(state);
        return false;
    }
    m.LuaState = state;
    m.Driver = driver;
    m.Initialised = false;
    return true;
}

// The call went past its budget: the state goes (with what it holds), and the module is marked.
void Halt(TLuaModule& m, TLuaGuard::Stop why) {
    const TLuaLimits limits = m.Guard.Limits();
    CloseState(m);
    m.Halted = true;
    m.Module.Stop();
    const TFaultKind kind = why == TLuaGuard::Stop::Time ? PastTime : PastMemory;
    if (m.Module.Faults().Count(TModuleCall::Action, kind, {})) return;
    const std::string what =
        why == TLuaGuard::Stop::Time
            ? "one call took more than " + std::to_string(limits.CallNs / 1'000'000) + " ms"
            : "its state grew past " + std::to_string(limits.MemoryBytes >> 20) + " MB";
    ReportFault(m.Module, TModuleCall::Action, kind, {},
                "The Lua script " + ModuleLabel(m.Module) + " was stopped: " + what +
                    ". It runs again when its file changes, or by Run Module Again.",
                true);
}

// Whether the call just made was stopped; a stopped one is halted.
bool StoppedNow(TLuaModule& m) {
    m.Guard.EndCall();
    if (m.Guard.Stopped() == TLuaGuard::Stop::None) return false;
    Halt(m, m.Guard.Stopped());
    return true;
}

// A halted module runs again with a fresh state, the faults it had forgotten.
bool Resume(TLuaModule& m) {
    m.Module.RunAgain();
    m.Halted = !OpenState(m);
    if (m.Halted) {
        ReportFault(m.Module, TModuleCall::Action, ScriptError, "no state",
                    "The Lua script " + ModuleLabel(m.Module) + " cannot run: the Lua runtime could not make a state for it.",
                    true);
        return false;
    }
    Compile(m);
    return true;
}

// The file changed: a new text, compiled; what went wrong with the old one is forgotten.
void Reload(TLuaModule& m) {
    if (m.Halted) {
        Resume(m);
        return;
    }
    if (m.Module.Faulted()) m.Module.RunAgain();
    Compile(m);
}

// The first action's start-up chunks and run of the script; false when it was stopped.
bool Initialise(TLuaModule& m) {
    lua_State* L = m.LuaState;
    SetLuaGlobal(L, nmBridge, 0);
    SetLuaGlobal(L, nmChannel, 0);
    m.Initialised = true;
    if (!m.Chunk.Loaded()) return true;
    const int top = lua_gettop(L);
    m.Guard.BeginCall(Limits(m.Settings));
    m.Chunk.Push(L);
    const int status = lua_pcall(L, 0, 0, 0);
    if (StoppedNow(m)) return false;
    if (status != 0) ReportTopError(m);
    lua_settop(L, top);
    return true;
}

// dooutput(bridge) when the script replaced the host's dooutput with a function of its own,
// or failed: the module's result is its own bridge unless that function hands the host another
// value. False when the call was stopped.
bool CallScriptDooutput(TLuaModule& m) {
    lua_State* L = m.LuaState;
    LuaResult() = LuaGlobalNumber(L, nmBridge);
    if (LuaGlobalIs(L, nmDooutput, DoOutput)) return true;
    const int top = lua_gettop(L);
    lua_pushvalue(L, nmDooutput);
    lua_rawget(L, LUA_GLOBALSINDEX);
    const bool callable = lua_isfunction(L, -1);
    lua_settop(L, top);
    if (!callable) return true;
    m.Guard.BeginCall(Limits(m.Settings));
    const bool done = CallLuaGlobal(L, nmDooutput, nmBridge);
    if (StoppedNow(m)) return false;
    if (!done) ReportScriptError(m, "its dooutput function failed");
    return true;
}

// One run: the globals, the script and, when it emits, dooutput(bridge) into the result.
// False when the call was stopped: then nothing goes out.
bool RunScript(TLuaModule& m, bool connected, double bridge, int channel, bool emit) {
    lua_State* L = m.LuaState;
    const int top = lua_gettop(L);
    m.Guard.BeginCall(Limits(m.Settings));
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.Driver);
    if (m.Chunk.Loaded())
        m.Chunk.Push(L);
    else
        lua_pushnil(L); // a script that does not compile has no effect
    lua_pushnumber(L, connected ? 1 : 0);
    lua_pushnumber(L, bridge);
    lua_pushnumber(L, channel);
    lua_pushboolean(L, emit);
    const int status = lua_pcall(L, 5, LUA_MULTRET, 0);
    if (StoppedNow(m)) return false;
    if (status != 0) ReportTopError(m);
    const bool answered = status == 0 && lua_gettop(L) > top;
    if (answered) LuaResult() = lua_tonumber(L, top + 1);
    lua_settop(L, top);
    if (!emit || answered) return true;
    // A script that stopped early (or did not compile) still had its globals set.
    return CallScriptDooutput(m);
}

uint8_t LuaAction(TModuleRecord* rec, int32_t k, int32_t j, const char* linkedInputs, const char*, FwValue* values) {
    TLuaModule& m = Of(rec);
    const int nIn = rec->InputCount, nOut = rec->OutputCount;
    if (nIn + nOut < 1) return 0;
    bool connected = true;
    bool run = k == j || (k > nOut && j <= 1);
    bool emit = run && k <= nOut;
    if (!run) {
        connected = false;
        int linked = 0;
        for (const char* p = linkedInputs; p && *p; ++p)
            if (p[0] == '1' && p[1] == '|') ++linked;
        if (linked == k && j > nIn) run = emit = true;
    }
    if (CheckScript(m)) Reload(m);
    if (!m.File->Stamp.Exists) return emit;
    // Halted: nothing goes out until the file changes or the user runs the module again.
    if (m.Halted && (m.Module.Stopped() || !Resume(m))) return 0;
    if (!m.Initialised && !Initialise(m)) return 0;
    if (!run) return 0;
    if (!RunScript(m, connected, connected ? MeanOf1024(values) : 0, nOut < k ? k : j, emit)) return 0;
    if (!emit) return 0;
    Fill(values, ClampedResult());
    return 1;
}

void LuaDestroy(TModuleRecord* rec) { delete &Of(rec); }


} // namespace

double& LuaResult() {
    static double result = 0;
    return result;
}

TLuaHeader ReadLuaHeader(const std::string& text, const std::string& fileName) {
    // Byte code is not verified by the runtime: crafted, it reaches outside the state.
    if (IsLuaByteCode(text)) {
        TLuaHeader header;
        header.Caption = "Warning";
        header.Message = "The LUA file \"" + fileName + "\" is byte code, which is not run: only Lua source text is.";
        return header;
    }
    // A byte-order mark is no part of the first line: editors put it in front of UTF-8 text.
    std::vector<std::string> lines = SplitLines(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
    if (lines.empty()) return Refused("Warning", "This LUA file is corrupt (1)!.");
    if (lines.front().compare(0, 13, "-- flarewave=") != 0) {
        std::vector<std::string> header = DefaultHeader(fileName);
        lines.insert(lines.begin(), header.begin(), header.end());
    }
    const std::string& first = lines.front();
    if (first.substr(first.find('=') + 1) != "1.0")
        return Refused("Information", "This LUA file is too new to be supported by this Flarewave version.\r\n"
                                      "Please upgrade your Flarewave program.");
    if (lines.size() - 1 < 3) return Refused("Warning", "This LUA file is corrupt (2)!.");
    size_t i = 3; // past the version, title and caption
    TLuaHeader header;
    header.Inputs = ReadPins(lines, i, "input");
    header.Outputs = ReadPins(lines, i, "output");
    return header;
}

std::shared_ptr<TLuaScriptFile> TLuaModuleKind::FileRecord(const std::string& path) {
    std::erase_if(files_, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<TLuaScriptFile>& known = files_[path];
    if (auto file = known.lock()) return file;
    auto file = std::make_shared<TLuaScriptFile>();
    file->Path = path;
    known = file;
    return file;
}

TModuleRecord* TLuaModuleKind::Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) {
    auto m = std::make_unique<TLuaModule>(module);
    // Refused before anything is read: a module that cannot run has no use for its pins.
    if (!OpenState(*m))
        throw Exception("The Lua script \"" + module.FileName() +
                        "\" cannot be placed: the Lua runtime could not make a state for it.");
    BindQuietOperations(ops);
    ops.destroy = LuaDestroy;
    ops.action = LuaAction;

    const std::string path = entry.Path();
    m->Name = entry.FileName;
    m->File = FileRecord(Trimmed(path));
    TLuaHeader header = ReadLuaHeader(ReadFile(path), entry.FileName);
    if (!header.Message.empty()) module.Desktop().Host().Tell(header.Caption, header.Message);
    m->InputNames = JoinNames(header.Inputs);
    m->OutputNames = JoinNames(header.Outputs);

    FillBuiltInRecord(m->Rec, panel,
                      {.Name = m->Name.c_str(), .InputCount = static_cast<int32_t>(header.Inputs.size()),
                       .InputNames = m->InputNames.c_str(), .OutputCount = static_cast<int32_t>(header.Outputs.size()),
                       .OutputNames = m->OutputNames.c_str(), .Data = m.get()});
    return &m.release()->Rec;
}

} // namespace fw
