// The OSC input's state, shared by the module and its view.
#pragma once

#include <lo/lo.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fw_plugin.h"
#include "osc_listener.h"

namespace osc {

constexpr int Outputs = 8;
constexpr int32_t DefaultPort = 9000;

struct Osc;

// One output as the server thread sees it.
struct Slot {
    Osc* osc;
    std::atomic<uint16_t> level{0};
};

struct Osc {
    TModuleRecord rec{};
    // Settings: changed on the main thread only while the server is stopped.
    int32_t port = DefaultPort;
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
    ~Osc(); // stops the server first
};

// Where the port is bound, as the settings text gives it: "all", "local" or an address.
struct Where {
    fwdev::ListenOn on = fwdev::ListenOn::Local;
    fwdev::NetAddress address; // with ListenOn::One
};

// The listener and liblo's server on the port, where the settings say; Stop first when settings
// change, so the server's thread never sees them move under it.
void Start(Osc& o);
void Stop(Osc& o);
// The level output (from 1) carries now.
uint16_t OutputLevel(const Osc& o, int output);

// OSC addresses begin with "/"; what the desktop text cannot carry or the settings text uses
// as separators is refused.
bool GoodAddress(std::string_view a);
std::string ListenText(const Where& w);
std::string ListenText(const Osc& o);
std::optional<Where> ReadListen(std::string_view text);
// The entries of a list of senders: separated by "," or blanks.
std::vector<std::string> AllowedEntries(std::string_view text);
// The senders of the list; an entry that is no numeric address is left out.
std::vector<fwdev::NetAddress> ReadAllowed(std::string_view text);
std::string AllowedText(const std::vector<fwdev::NetAddress>& allowed, const char* separator);

void* ShowView(Osc& o, void* window);

} // namespace osc
