// Settings text, targets and channel levels.
#include <algorithm>
#include <optional>
#include <string_view>

#include "fw_settings.h"
#include "dmx_input.h"
#include "net_core.h"

namespace fwnet {
namespace {

// Net, sub-net and universe take 7, 4 and 4 bits of an Art-Net port address, so these ranges keep
// them from overlapping when the sender packs them: 1:2:3 becomes 256 + 32 + 3 = 291.
const FwSetting Net = fwkit::Int("net", 0, 127, 0);
const FwSetting Subnet = fwkit::Int("subnet", 0, 15, 0);
const FwSetting ArtNetUniverse = fwkit::Int("universe", 0, 15, 0);
// The three universe settings share one key but not one range: sACN starts at 1, the others at 0.
// UniverseSetting() picks the one that fits.
const FwSetting SacnUniverse = fwkit::Int("universe", 1, SacnMaxUniverse, 1);
const FwSetting OlaUniverse = fwkit::Int("universe", 0, OlaMaxUniverse, 1);
const FwSetting RpcPort = fwkit::Int("rpcport", 1, 65535, OlaDefaultRpcPort);
const FwSetting Priority = fwkit::Int("priority", 0, SacnMaxPriority, SacnDefaultPriority);
const FwSetting First = fwkit::Int("first", 1, UniverseSize, 1);
const FwSetting Channels = fwkit::Int("channels", 1, MaxChannels, MaxChannels);
const FwSetting Rate = fwkit::Int("rate", 1, MaxRate, DefaultRate);
const FwSetting Port = fwkit::Int("port", 1, 65535, 0);
const FwSetting ListenPort = fwkit::Int("port", 0, 65535, 0); // 0: the protocol's own
// The position is the value: parsing and formatting below both take 1 for "zero", so a new name
// belongs at the end.
const char* const LossNames[] = {"hold", "zero"};
const FwSetting Loss = fwkit::Name("loss", LossNames);
// The form's spin box has the same limits. Were they narrower there, the box would clip a stored
// value and the next edit would save the clipped one.
const FwSetting LossMs = fwkit::Int("lossms", 100, 60000, 2500);

const FwSetting& UniverseSetting(Protocol protocol) {
    switch (protocol) {
    case Protocol::Sacn: return SacnUniverse;
    case Protocol::Ola: return OlaUniverse;
    // Leaves the switch for the return below, so every path returns a value without a default
    // label that could hide a protocol added later.
    case Protocol::ArtNet: break;
    }
    return ArtNetUniverse;
}

// "a.b.c.d" or "a.b.c.d:port"; inet_pton takes the four decimal parts only.
bool ParseTarget(const std::string& text, sockaddr_in& to, uint16_t defaultPort) {
    std::string host = text;
    int port = defaultPort;
    if (size_t colon = text.find(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        std::optional<int32_t> number = fwkit::Parse(Port, std::string_view(text).substr(colon + 1));
        // A bad port refuses the whole target instead of falling back to the default port, which
        // would send somewhere the user did not name.
        if (!number) return false;
        port = *number;
    }
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    // Written only now that host and port have both passed, so a refused text leaves the caller's
    // address as it was.
    to = {};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

// What every DMX module stores alike: the universe, the run of channels and OLA's port.
template <typename S> S DefaultsOf(Protocol protocol) {
    S s;
    // The one default that depends on the protocol: 0 for Art-Net, 1 for sACN and OLA.
    s.universe = UniverseSetting(protocol).fallback;
    return s;
}

// Serves output and input settings alike; S only needs fields of these names.
template <typename S> void ReadRun(const fwkit::Items& items, Protocol protocol, S& s) {
    if (protocol == Protocol::ArtNet) {
        s.net = items.Int(Net);
        s.subnet = items.Int(Subnet);
    }
    if (protocol == Protocol::Ola) s.rpcPort = items.Int(RpcPort);
    s.universe = items.Int(UniverseSetting(protocol));
    s.first = items.Int(First);
    // First and channels are each in range alone but may overrun together, so first is read before
    // and cuts the run: first 510 with 8 channels leaves 513 - 510 = 3, the channels 510 to 512.
    s.channels = std::min(items.Int(Channels), UniverseSize + 1 - s.first);
}

} // namespace

Settings DefaultSettings(Protocol protocol) { return DefaultsOf<Settings>(protocol); }

Settings ParseSettings(Protocol protocol, const char* text) {
    // A null text reads as an empty one, which leaves the defaults.
    const fwkit::Items items(text ? text : "");
    Settings s = DefaultSettings(protocol);
    ReadRun(items, protocol, s);
    if (protocol != Protocol::Ola)
        s.target = items.Last("target", [](std::string_view target) -> std::optional<std::string> {
            // Parsed only as a check. The text is what gets stored, and ResolveTarget() parses it
            // again with the protocol's port, so the default port 0 given here is never sent to.
            sockaddr_in to{};
            if (target.empty() || ParseTarget(std::string(target), to, 0)) return std::string(target);
            return std::nullopt;
        }).value_or(s.target);
    if (protocol == Protocol::Sacn) s.priority = items.Int(Priority);
    s.rate = items.Int(Rate);
    return s;
}

// Writes for each protocol the keys that ParseSettings() reads for it; a setting added to one must
// be added to the other, or it is lost on reload.
std::string FormatSettings(Protocol protocol, const Settings& s) {
    fwkit::Text text;
    if (protocol != Protocol::Ola) text.Add("target", s.target);
    if (protocol == Protocol::ArtNet) text.Add(Net, s.net).Add(Subnet, s.subnet);
    text.Add(UniverseSetting(protocol), s.universe);
    if (protocol == Protocol::Sacn) text.Add(Priority, s.priority);
    text.Add(First, s.first).Add(Channels, s.channels).Add(Rate, s.rate);
    if (protocol == Protocol::Ola) text.Add(RpcPort, s.rpcPort);
    return text.str();
}

InputSettings DefaultInputSettings(Protocol protocol) { return DefaultsOf<InputSettings>(protocol); }

InputSettings ParseInputSettings(Protocol protocol, const char* text) {
    const fwkit::Items items(text ? text : "");
    InputSettings s = DefaultInputSettings(protocol);
    ReadRun(items, protocol, s);
    if (protocol != Protocol::Ola) {
        s.listen = items.Last("listen", [](std::string_view address) -> std::optional<std::string> {
            in_addr at{};
            // An empty address is a valid choice, listening on every interface, so it is accepted
            // before inet_pton() would refuse it.
            if (address.empty() || inet_pton(AF_INET, std::string(address).c_str(), &at) == 1)
                return std::string(address);
            return std::nullopt;
        }).value_or(s.listen);
        s.port = items.Int(ListenPort);
    }
    // Any index other than 1 means hold; FormatInputSettings() writes the same two numbers back.
    s.onLoss = items.Int(Loss) == 1 ? OnLoss::Zero : OnLoss::Hold;
    s.lossMs = items.Int(LossMs);
    return s;
}

std::string FormatInputSettings(Protocol protocol, const InputSettings& s) {
    fwkit::Text text;
    if (protocol == Protocol::ArtNet) text.Add(Net, s.net).Add(Subnet, s.subnet);
    text.Add(UniverseSetting(protocol), s.universe).Add(First, s.first).Add(Channels, s.channels);
    if (protocol != Protocol::Ola) text.Add("listen", s.listen).Add(ListenPort, s.port);
    text.Add(Loss, s.onLoss == OnLoss::Zero ? 1 : 0).Add(LossMs, s.lossMs);
    if (protocol == Protocol::Ola) text.Add(RpcPort, s.rpcPort);
    return text.str();
}

// Fails only when a target is set and does not parse. The sender's Join() then leaves the instance
// without a frame, and its status reads "Not sending".
bool ResolveTarget(Protocol protocol, const Settings& s, sockaddr_in& to) {
    if (protocol == Protocol::Ola) { // the daemon's RPC port on this computer
        to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(s.rpcPort));
        // The port is part of the target by which frames are shared, so equal universes at two
        // daemon ports stay two frames.
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    const uint16_t port = protocol == Protocol::ArtNet ? ArtNetPort : SacnPort;
    // A set target replaces broadcast or multicast altogether; the protocol's port serves only if
    // the text names none.
    if (!s.target.empty()) return ParseTarget(s.target, to, port);
    to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(protocol == Protocol::ArtNet ? INADDR_BROADCAST : SacnMulticastGroup(s.universe));
    return true;
}

std::string AddressText(const sockaddr_in& to) {
    // The question mark remains if inet_ntop() fails, so the text below is always built from a
    // terminated string.
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &to.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(to.sin_port));
}

std::string NumberedPinNames(const char* word, int count) {
    std::string text;
    // Each name ends with a bar, the last one too: "In" with 2 gives "In 1|In 2|". A count of 0
    // gives an empty text.
    for (int n = 1; n <= count; ++n) text += std::string(word) + " " + std::to_string(n) + "|";
    return text;
}

const char* ProtocolName(Protocol protocol) {
    switch (protocol) {
    case Protocol::Sacn: return "sACN";
    case Protocol::Ola: return "OLA";
    case Protocol::ArtNet: break;
    }
    return "Art-Net";
}

std::string UniverseText(Protocol protocol, const Settings& s) {
    if (protocol != Protocol::ArtNet) return std::to_string(s.universe);
    return std::to_string(s.net) + ":" + std::to_string(s.subnet) + ":" + std::to_string(s.universe);
}

// Run on every input of every pass.
FW_VECTOR_CLONES
uint8_t ChannelLevel(const FwValue* values) {
    // The cap must come before the cast: a mean of 5120 gives 256, which as a byte would wrap to 0
    // and turn a full channel dark. From 5100 up the result is 255.
    return static_cast<uint8_t>(std::min(fw_mean_level(values) / 20, 255));
}

uint32_t SacnMulticastGroup(int universe) {
    // The universe's high and low bytes become the last two parts of the address: universe 257
    // gives 239.255.1.1. The result is in host byte order, and ResolveTarget() applies htonl().
    return (239u << 24) | (255u << 16) | (static_cast<uint32_t>(universe) & 0xFFFFu);
}

} // namespace fwnet
