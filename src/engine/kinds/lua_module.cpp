#include "engine/kinds/lua_module.h"

#include <algorithm>
#include <iostream>

#include "engine/app/errors.h"
#include "engine/app/utils.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/builtin_record.h"
#include "engine/kinds/lua_runtime.h"
#include "platform/files.h"

namespace fw {
namespace {

constexpr int MaxLevel = 5119;
constexpr size_t NameBufferSize = 65535;

struct TLuaModule {
    TModuleRecord Rec{}; // first member: the record's address is the module's
    std::string Name, InputNames, OutputNames;
    std::string ScriptPath; // trimmed; empty names no file
    lua_State* LuaState = nullptr;
    bool Initialised = false;
    // The script runs from its compiled chunk; the file is looked at once per pass (one pass
    // clock reading) and compiled again when it changed.
    TLuaChunk Chunk;
    int Driver = LUA_NOREF; // runs one action's part in Lua; see MakeDriver
    TFileStamp Stamp;
    std::string Text; // what the chunk was compiled from
    int64_t CheckedAt = -1;
};

TLuaModule& Of(TModuleRecord* rec) { return *reinterpret_cast<TLuaModule*>(rec); }

std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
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

// Takes pin lines from line i on; a row ends at the host's limit of pins or of name text.
std::vector<std::string> ReadPins(const std::vector<std::string>& lines, size_t& i, const char* word) {
    std::vector<std::string> names;
    size_t used = 0;
    for (; i < lines.size() && IsPinLine(lines[i], word) && names.size() < FW_MAX_PINS; ++i) {
        std::string name = lines[i].substr(lines[i].find('=') + 1);
        if (used + name.size() + 1 >= NameBufferSize) break;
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

// Looks at the file once per pass (one pass clock reading); a changed file is compiled again.
void CheckScript(TLuaModule& m) {
    int64_t now = PassMilliseconds();
    if (now == m.CheckedAt) return;
    m.CheckedAt = now;
    TFileStamp stamp = FileStampOf(m.ScriptPath);
    if (stamp == m.Stamp && !ChangedLately(stamp)) return;
    // Read once: what is compared is what is compiled. A file lately written is compared
    // whole, as its stamp may not have moved.
    std::string text;
    bool read = stamp.Exists && ReadWholeFile(m.ScriptPath, text);
    if (stamp == m.Stamp && text == m.Text) return;
    m.Stamp = stamp;
    m.Text = std::move(text);
    if (read)
        m.Chunk.Load(m.LuaState, m.Text, m.ScriptPath);
    else
        m.Chunk.Release(m.LuaState);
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
// so the call is read off at once, and nothing else. A script that fails ends it early.
constexpr const char* DriverSource = "local host = ...\n"
                                     "return function(script, connected_, bridge_, channel_, emit)\n"
                                     "  connected = connected_ bridge = bridge_ channel = channel_\n"
                                     "  script()\n"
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

// One run: the globals, the script and, when it emits, dooutput(bridge) into the result.
void RunScript(TLuaModule& m, bool connected, double bridge, int channel, bool emit) {
    lua_State* L = m.LuaState;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, m.Driver);
    if (m.Chunk.Loaded())
        m.Chunk.Push(L);
    else
        lua_pushnil(L); // a script that does not compile has no effect
    lua_pushnumber(L, connected ? 1 : 0);
    lua_pushnumber(L, bridge);
    lua_pushnumber(L, channel);
    lua_pushboolean(L, emit);
    const bool finished = lua_pcall(L, 5, LUA_MULTRET, 0) == 0;
    const bool answered = finished && lua_gettop(L) > top;
    if (answered) LuaResult() = lua_tonumber(L, top + 1);
    lua_settop(L, top);
    if (!emit || answered) return;
    // A script that stopped early (or did not compile) still had its globals set: dooutput
    // takes bridge as the script left it.
    if (!finished && LuaGlobalIs(L, nmDooutput, DoOutput)) {
        LuaResult() = LuaGlobalNumber(L, nmBridge);
        return;
    }
    CallLuaGlobal(L, nmDooutput, nmBridge);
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
    CheckScript(m);
    if (!m.Stamp.Exists) return emit;
    lua_State* L = m.LuaState;
    if (!m.Initialised) {
        SetLuaGlobal(L, nmBridge, 0);
        SetLuaGlobal(L, nmChannel, 0);
        m.Chunk.Run(L);
        m.Initialised = true;
    }
    if (!run) return 0;
    RunScript(m, connected, connected ? MeanOf1024(values) : 0, nOut < k ? k : j, emit);
    if (!emit) return 0;
    Fill(values, ClampedResult());
    return 1;
}

void LuaDestroy(TModuleRecord* rec) {
    TLuaModule* m = &Of(rec);
    m->Chunk.Release(m->LuaState);
    CloseLuaState(m->LuaState);
    delete m;
}


void Tell(const THostContext& host, const std::string& caption, const std::string& text) {
    if (host.Prompts)
        host.Prompts->ShowMessage(caption, text);
    else
        std::cerr << caption << ": " << text << '\n';
}

} // namespace

double& LuaResult() {
    static double result = 0;
    return result;
}

TLuaHeader ReadLuaHeader(const std::string& text, const std::string& fileName) {
    std::vector<std::string> lines = SplitLines(text);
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

TModuleRecord* TLuaModuleKind::Create(TModule& module, const TExternal& entry, void* panel, TModuleOps& ops) {
    // Refused before anything is read: a module that cannot run has no use for its pins.
    const Exception noState("The Lua script \"" + module.FileName() +
                            "\" cannot be placed: the Lua runtime could not make a state for it.");
    lua_State* state = NewLuaState();
    if (!state) throw noState;
    RegisterLuaFunction(state, "dooutput", DoOutput);
    PinLuaNames(state, {"bridge", "channel", "connected", "dooutput"});
    const int driver = MakeDriver(state);
    if (driver == LUA_NOREF) {
        CloseLuaState(state);
        throw noState;
    }
    auto* m = new TLuaModule;
    m->LuaState = state;
    m->Driver = driver;
    BindQuietOperations(ops);
    ops.destroy = LuaDestroy;
    ops.action = LuaAction;

    const std::string path = entry.Path();
    m->Name = entry.FileName;
    m->ScriptPath = Trimmed(path);
    TLuaHeader header = ReadLuaHeader(ReadFile(path), entry.FileName);
    if (!header.Message.empty()) Tell(module.Desktop().Host(), header.Caption, header.Message);
    m->InputNames = JoinNames(header.Inputs);
    m->OutputNames = JoinNames(header.Outputs);

    FillBuiltInRecord(m->Rec, panel,
                      {.Name = m->Name.c_str(), .InputCount = static_cast<int32_t>(header.Inputs.size()),
                       .InputNames = m->InputNames.c_str(), .OutputCount = static_cast<int32_t>(header.Outputs.size()),
                       .OutputNames = m->OutputNames.c_str(), .Data = m});
    return &m->Rec;
}

} // namespace fw
