// OSC input: a UDP port, and each of eight outputs follows the first argument of the messages
// sent to its address, scaled from the input range to 0..FW_MAX_LEVEL. The port is bound where the user
// chose and read on the listener's thread (osc_listener.h), which gives each datagram of an
// allowed sender to liblo to take apart; the handlers hand each level over through an atomic
// and the pass only loads them.
#include "in_osc.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "fw_settings.h"

namespace osc {

const FwSetting Port = fwkit::Int("port", 1, 65535, DefaultPort);
const FwSetting Low = fwkit::Real("low", 0);
const FwSetting High = fwkit::Real("high", 1);

Osc& Of(TModuleRecord* rec) { return fwkit::Of<Osc>(rec); }

std::string DefaultAddress(int i) { return "/flarewave/" + std::to_string(i + 1); }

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
    if (low == high) return v >= high ? FW_MAX_LEVEL : 0;
    double t = std::clamp((v / 2 - low / 2) / (high / 2 - low / 2), 0.0, 1.0);
    return fw_clamp_level(std::lround(t * FW_MAX_LEVEL));
}

int OnMessage(const char*, const char* types, lo_arg** argv, int argc, lo_message, void* user) {
    Slot& slot = *static_cast<Slot*>(user);
    double v = 0;
    uint16_t level = 0;
    if (argc >= 1 && (types[0] == LO_TRUE || types[0] == LO_FALSE)) // a toggle: on is full, whatever the range
        level = types[0] == LO_TRUE ? FW_MAX_LEVEL : 0;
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

Osc::~Osc() { Stop(*this); }

uint16_t OutputLevel(const Osc& o, int output) {
    return o.slot[static_cast<size_t>(output - 1)].level.load(std::memory_order_relaxed);
}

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

std::vector<std::string> AllowedEntries(std::string_view text) {
    std::string list(text);
    std::replace_if(list.begin(), list.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; }, ',');
    std::vector<std::string> entries;
    for (std::string_view part : fwkit::Split(list, ','))
        if (!part.empty()) entries.emplace_back(part);
    return entries;
}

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

std::optional<std::string> ReadAddressText(std::string_view text) {
    if (!text.empty() && !GoodAddress(text)) return std::nullopt;
    return std::string(text);
}

void Read(Osc& o, std::string_view text) {
    SetDefaults(o);
    const fwkit::Items items(text);
    o.port = items.Int(Port);
    Where where = items.Last("listen", ReadListen).value_or(Where{});
    // Settings from before the choice listened on every interface: the show goes on as it did.
    if (items.Has("port") && !items.Has("listen")) where.on = fwdev::ListenOn::All;
    o.listen = where.on;
    o.listenAddress = where.address;
    o.allowed = items.Last("allow", [](std::string_view v) { return std::optional(ReadAllowed(v)); }).value_or(o.allowed);
    o.low = items.Real(Low);
    o.high = items.Real(High);
    for (size_t i = 0; i < Outputs; ++i) o.address[i] = items.Last(std::to_string(i + 1), ReadAddressText).value_or(o.address[i]);
}

std::string Text(const Osc& o) {
    fwkit::Text text;
    text.Add(Port, o.port).Add("listen", ListenText(o)).Add("allow", AllowedText(o.allowed, ","));
    text.AddReal(Low, o.low).AddReal(High, o.high);
    for (size_t i = 0; i < Outputs; ++i) text.Add(std::to_string(i + 1), o.address[i]);
    return text.str();
}

} // namespace osc

using osc::Of;
using osc::Osc;
using osc::Outputs;

FW_INIT_EXPORT("IOSC Input|Devices")

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    Osc* o = fwkit::New<Osc>(panel, "OSC Input", 0, "", Outputs, "osc 1|osc 2|osc 3|osc 4|osc 5|osc 6|osc 7|osc 8|");
    if (!o) return nullptr;
    for (osc::Slot& s : o->slot) s.osc = o;
    osc::SetDefaults(*o);
    osc::Start(*o);
    return &o->rec;
}

FW_SOURCE_EXPORTS(Osc, Outputs, osc::OutputLevel, osc::ShowView)

// "port=N;listen=all|local|ADDRESS;allow=ADDRESS,...;low=X;high=X;1=/address;...;8=/address":
// what cannot be read keeps its default.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Osc& o = Of(rec);
    osc::Stop(o);
    osc::Read(o, settings);
    osc::Start(o);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwkit::CopyOut(osc::Text(Of(rec)), buffer, size);
}
