// OSC input: a UDP port, and each of eight outputs follows the first argument of the messages
// sent to its address, scaled from the input range to 0..5119. The messages arrive on liblo's
// server thread, which hands each level over through an atomic; the pass only loads them.
#include <lo/lo.h>

#include <array>
#include <atomic>
#include <cmath>
#include <string>

#include "device_module.h"

namespace {

constexpr int Outputs = 8;
constexpr long DefaultPort = 9000;

struct Osc;

// One output as the server thread sees it.
struct Slot {
    Osc* osc;
    std::atomic<uint16_t> level{0};
};

struct Osc {
    TModuleRecord rec{};
    // Settings: changed on the main thread only while the server is stopped.
    long port = DefaultPort;
    double low = 0.0;
    double high = 1.0;
    std::array<std::string, Outputs> address;
    std::array<Slot, Outputs> slot;
    std::atomic<uint32_t> received{0};
    lo_server_thread server = nullptr;
    int listening = 0; // the port the server is bound to, 0 when none
    void* view = nullptr;
};

Osc* Of(TModuleRecord* rec) { return fwdev::Of<Osc>(rec); }

std::string DefaultAddress(int i) { return "/flarewave/" + std::to_string(i + 1); }

// OSC addresses begin with "/"; what the desktop text cannot carry or the settings text uses
// as separators is refused.
bool GoodAddress(std::string_view a) {
    if (a.empty() || a.front() != '/') return false;
    for (char c : a)
        if (static_cast<unsigned char>(c) <= ' ' || c == '|' || c == ';' || c == ',') return false;
    return true;
}

void SetDefaults(Osc& o) {
    o.port = DefaultPort;
    o.low = 0.0;
    o.high = 1.0;
    for (int i = 0; i < Outputs; ++i) o.address[i] = DefaultAddress(i);
}

// The first argument as a number, when it is one.
bool FirstNumber(const char* types, lo_arg** argv, int argc, double& v) {
    if (argc < 1) return false;
    switch (types[0]) {
    case LO_INT32: v = argv[0]->i; return true;
    case LO_FLOAT: v = argv[0]->f; return true;
    case LO_DOUBLE: v = argv[0]->d; return true;
    case LO_INT64: v = static_cast<double>(argv[0]->h); return true;
    default: return false;
    }
}

uint16_t Scaled(double v, double low, double high) {
    if (low == high) return v >= high ? fwdev::Full : 0;
    double t = (v - low) / (high - low);
    return fwdev::Clamp(std::lround(t * fwdev::Full));
}

int OnMessage(const char*, const char* types, lo_arg** argv, int argc, lo_message, void* user) {
    Slot& slot = *static_cast<Slot*>(user);
    double v = 0;
    uint16_t level = 0;
    if (argc >= 1 && (types[0] == LO_TRUE || types[0] == LO_FALSE)) // a toggle: on is full, whatever the range
        level = types[0] == LO_TRUE ? fwdev::Full : 0;
    else if (FirstNumber(types, argv, argc, v) && std::isfinite(v))
        level = Scaled(v, slot.osc->low, slot.osc->high);
    else
        return 1;
    slot.level.store(level, std::memory_order_relaxed);
    slot.osc->received.fetch_add(1, std::memory_order_relaxed);
    return 1; // let a second output on the same address have it too
}

void QuietError(int, const char*, const char*) {} // the view tells the user instead

void Stop(Osc& o) {
    if (o.server) lo_server_thread_free(o.server); // stops and joins the thread
    o.server = nullptr;
    o.listening = 0;
}

void Start(Osc& o) {
    Stop(o);
    std::string port = std::to_string(o.port);
    o.server = lo_server_thread_new_with_proto(port.c_str(), LO_UDP, QuietError);
    if (!o.server) return;
    for (int i = 0; i < Outputs; ++i)
        if (!o.address[i].empty())
            lo_server_thread_add_method(o.server, o.address[i].c_str(), nullptr, OnMessage, &o.slot[i]);
    if (lo_server_thread_start(o.server) != 0) {
        Stop(o);
        return;
    }
    o.listening = lo_server_thread_get_port(o.server);
}

void Read(Osc& o, std::string_view text) {
    SetDefaults(o);
    fwdev::ForEachItem(text, [&](std::string_view key, std::string_view value) {
        long n = 0;
        double d = 0;
        if (key == "port" && fwdev::ReadInt(value, 1, 65535, n)) o.port = n;
        else if (key == "low" && fwdev::ReadDouble(value, d)) o.low = d;
        else if (key == "high" && fwdev::ReadDouble(value, d)) o.high = d;
        else if (fwdev::ReadInt(key, 1, Outputs, n) && (value.empty() || GoodAddress(value)))
            o.address[static_cast<size_t>(n - 1)] = std::string(value);
    });
}

std::string Text(const Osc& o) {
    std::string text = "port=" + std::to_string(o.port) + ";low=" + fwdev::NumberText(o.low) +
                       ";high=" + fwdev::NumberText(o.high);
    for (int i = 0; i < Outputs; ++i) {
        // Piece by piece: GCC 12 warns falsely (-Wrestrict, at -O3) of a literal + std::string.
        text += ';';
        text += std::to_string(i + 1);
        text += '=';
        text += o.address[i];
    }
    return text;
}

} // namespace

#ifdef FWDEV_VIEW
#include "osc_view.inc"
#endif

FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) { return fwdev::CopyOut("IOSC Input|Devices", buffer, size); }

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    Osc* o = fwdev::New<Osc>(panel, "OSC Input", 0, "", Outputs, "osc 1|osc 2|osc 3|osc 4|osc 5|osc 6|osc 7|osc 8|");
    if (!o) return nullptr;
    for (Slot& s : o->slot) s.osc = o;
    SetDefaults(*o);
    Start(*o);
    return &o->rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) {
    Osc* o = Of(rec);
    Stop(*o);
    delete o;
}

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t, int32_t output, const char*, const char*,
                                 FwValue* values) {
    if (output < 1 || output > Outputs) return 0;
    fw_fill_values(values, Of(rec)->slot[static_cast<size_t>(output - 1)].level.load(std::memory_order_relaxed));
    return 1;
}

FWDEV_VIEW_EXPORTS(Osc)

// "port=N;low=X;high=X;1=/address;...;8=/address": what cannot be read keeps its default.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Osc* o = Of(rec);
    Stop(*o);
    Read(*o, settings);
    Start(*o);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwdev::CopyOut(Text(*Of(rec)), buffer, size);
}
