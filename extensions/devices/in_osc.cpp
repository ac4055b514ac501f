// OSC input: a UDP port, and each of eight outputs follows the first argument of the messages
// sent to its address, scaled from the input range to 0..5119. The port is bound where the user
// chose and read on the listener's thread (osc_listener.h), which gives each datagram of an
// allowed sender to liblo to take apart; the handlers hand each level over through an atomic
// and the pass only loads them.
#include <lo/lo.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "device_module.h"
#include "osc_listener.h"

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
    fwdev::ListenOn listen = fwdev::ListenOn::Local;
    fwdev::NetAddress listenAddress; // with ListenOn::One
    std::vector<fwdev::NetAddress> allowed; // empty: anyone
    double low = 0.0;
    double high = 1.0;
    std::array<std::string, Outputs> address;
    std::array<Slot, Outputs> slot;
    std::atomic<uint32_t> received{0};
    lo_server server = nullptr; // takes the datagrams apart; holds the listener's socket
    fwdev::UdpListener listener;
    int listening = 0; // the port the listener is bound to, 0 when none
    int error = 0;     // why the port could not be had (errno), 0 when it could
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
    o.listen = fwdev::ListenOn::Local;
    o.listenAddress = {};
    o.allowed.clear();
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

// Where v lies from low (0) to high (full), clamped before it becomes a level, so that any value
// past an end gives that end. Halves keep the differences finite for the largest doubles.
uint16_t Scaled(double v, double low, double high) {
    if (low == high) return v >= high ? fwdev::Full : 0;
    double t = std::clamp((v / 2 - low / 2) / (high / 2 - low / 2), 0.0, 1.0);
    return fwdev::Clamp(std::lround(t * fwdev::Full));
}

int OnMessage(const char*, const char* types, lo_arg** argv, int argc, lo_message, void* user) {
    Slot& slot = *static_cast<Slot*>(user);
    double v = 0;
    uint16_t level = 0;
    if (argc >= 1 && (types[0] == LO_TRUE || types[0] == LO_FALSE)) // a toggle: on is full, whatever the range
        level = types[0] == LO_TRUE ? fwdev::Full : 0;
    else if (FirstNumber(types, argv, argc, v) && !std::isnan(v)) // NaN says nothing: ignored
        level = Scaled(v, slot.osc->low, slot.osc->high);
    else
        return 1;
    slot.level.store(level, std::memory_order_relaxed);
    slot.osc->received.fetch_add(1, std::memory_order_relaxed);
    return 1; // let a second output on the same address have it too
}

void QuietError(int, const char*, const char*) {} // the view tells the user instead

void Dispatch(void* server, void* data, size_t size) { lo_server_dispatch_data(static_cast<lo_server>(server), data, size); }

void Stop(Osc& o) {
    o.listener.Stop(); // joins its thread before the server and the socket go
    if (o.server) lo_server_free(o.server);
    o.server = nullptr;
    o.listening = 0;
}

// liblo's server is made on a port of its own choosing, and the listener's socket then takes
// the place of that one: liblo never reads a socket here. The listener binds first, so that
// liblo's choice cannot be the user's port.
void Start(Osc& o) {
    Stop(o);
    o.error = o.listener.Bind(static_cast<int>(o.port), o.listen, o.listenAddress);
    if (o.error) return;
    o.server = lo_server_new_with_proto(nullptr, LO_UDP, QuietError);
    if (!o.server) {
        o.error = ENOMEM;
        Stop(o);
        return;
    }
    // Bundles go out at once, whatever their time tag: a queue held for time tags grows as fast
    // as anyone can send.
    lo_server_enable_queue(o.server, 0, 1);
    for (int i = 0; i < Outputs; ++i)
        if (!o.address[i].empty())
            lo_server_add_method(o.server, o.address[i].c_str(), nullptr, OnMessage, &o.slot[i]);
    o.error = o.listener.Start(lo_server_get_socket_fd(o.server), o.allowed, Dispatch, o.server);
    if (o.error) {
        Stop(o);
        return;
    }
    o.listening = static_cast<int>(o.port);
}

// Where the port is bound, as the settings text gives it: "all", "local" or an address.
struct Where {
    fwdev::ListenOn on = fwdev::ListenOn::Local;
    fwdev::NetAddress address; // with ListenOn::One
};

std::string ListenText(const Where& w) {
    switch (w.on) {
    case fwdev::ListenOn::All: return "all";
    case fwdev::ListenOn::Local: return "local";
    case fwdev::ListenOn::One: break;
    }
    return fwdev::AddressText(w.address);
}

std::string ListenText(const Osc& o) { return ListenText(Where{o.listen, o.listenAddress}); }

std::optional<Where> ReadListen(std::string_view text) {
    if (text == "all") return Where{fwdev::ListenOn::All, {}};
    if (text == "local") return Where{fwdev::ListenOn::Local, {}};
    if (std::optional<fwdev::NetAddress> a = fwdev::ReadAddress(text)) return Where{fwdev::ListenOn::One, *a};
    return std::nullopt;
}

// The entries of a list of senders: separated by "," or blanks.
std::vector<std::string> AllowedEntries(std::string_view text) {
    std::string list(text);
    std::replace_if(list.begin(), list.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }, ',');
    std::vector<std::string> entries;
    for (std::string_view part : fwdev::Split(list, ','))
        if (!part.empty()) entries.emplace_back(part);
    return entries;
}

// The senders of the list; an entry that is no numeric address is left out.
std::vector<fwdev::NetAddress> ReadAllowed(std::string_view text) {
    std::vector<fwdev::NetAddress> allowed;
    for (const std::string& entry : AllowedEntries(text))
        if (std::optional<fwdev::NetAddress> a = fwdev::ReadAddress(entry)) allowed.push_back(*a);
    return allowed;
}

std::string AllowedText(const std::vector<fwdev::NetAddress>& allowed, const char* separator) {
    std::string text;
    for (const fwdev::NetAddress& a : allowed) {
        if (!text.empty()) text += separator;
        text += fwdev::AddressText(a);
    }
    return text;
}

void Read(Osc& o, std::string_view text) {
    SetDefaults(o);
    bool port = false, listen = false;
    fwdev::ForEachItem(text, [&](std::string_view key, std::string_view value) {
        long n = 0;
        double d = 0;
        if (key == "port") {
            port = true;
            if (fwdev::ReadInt(value, 1, 65535, n)) o.port = n;
        } else if (key == "listen") {
            listen = true;
            if (std::optional<Where> w = ReadListen(value)) {
                o.listen = w->on;
                o.listenAddress = w->address;
            }
        } else if (key == "allow") o.allowed = ReadAllowed(value);
        else if (key == "low" && fwdev::ReadDouble(value, d) && std::isfinite(d)) o.low = d;
        else if (key == "high" && fwdev::ReadDouble(value, d) && std::isfinite(d)) o.high = d;
        else if (fwdev::ReadInt(key, 1, Outputs, n) && (value.empty() || GoodAddress(value)))
            o.address[static_cast<size_t>(n - 1)] = std::string(value);
    });
    // Settings from before the choice listened on every interface: the show goes on as it did.
    if (port && !listen) o.listen = fwdev::ListenOn::All;
}

std::string Text(const Osc& o) {
    std::string text = "port=" + std::to_string(o.port);
    text += ";listen=";
    text += ListenText(o);
    text += ";allow=";
    text += AllowedText(o.allowed, ",");
    text += ";low=";
    text += fwdev::NumberText(o.low);
    text += ";high=";
    text += fwdev::NumberText(o.high);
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

// "port=N;listen=all|local|ADDRESS;allow=ADDRESS,...;low=X;high=X;1=/address;...;8=/address":
// what cannot be read keeps its default.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Osc* o = Of(rec);
    Stop(*o);
    Read(*o, settings);
    Start(*o);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwdev::CopyOut(Text(*Of(rec)), buffer, size);
}
