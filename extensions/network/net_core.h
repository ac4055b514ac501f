// DMX over Ethernet for the output modules: settings, packet layouts, the frames that the
// instances of one library share and the thread that sends them. Built into each library on
// its own, so out_artnet.dll and out_sacn.dll each have their own frames and sender.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <flarewave/module.h>

#include "fw_system.h"

namespace fwnet {

enum class Protocol { ArtNet, Sacn, Ola };

constexpr int UniverseSize = FW_UNIVERSE_SIZE;
constexpr int MaxChannels = FW_MAX_PINS;
constexpr int DefaultRate = 40;  // packets a second
constexpr int MaxRate = 44;      // what a DMX line carries at most
constexpr int KeepAliveMs = 1000;
constexpr uint16_t ArtNetPort = 6454;
constexpr uint16_t SacnPort = 5568;
constexpr int SacnMaxUniverse = 63999;
constexpr int SacnDefaultPriority = 100;
constexpr int SacnMaxPriority = 200;
constexpr int OlaMaxUniverse = 65535;
constexpr int OlaDefaultRpcPort = 9010;

// What one instance stores. Art-Net names its universe by net, sub-net and universe; sACN and
// OLA by universe alone. An empty target means the default: broadcast for Art-Net, the
// universe's multicast group for sACN. OLA's daemon is reached on this computer at its RPC port.
struct Settings {
    std::string target;
    int net = 0;       // Art-Net 0..127
    int subnet = 0;    // Art-Net 0..15
    int universe = 0;  // Art-Net 0..15, sACN 1..63999, OLA 0..65535
    int first = 1;     // first channel 1..512
    int channels = MaxChannels;
    int priority = SacnDefaultPriority; // sACN only
    int rate = DefaultRate;
    int rpcPort = OlaDefaultRpcPort; // OLA only

    bool operator==(const Settings&) const = default;
};

Settings DefaultSettings(Protocol protocol);
// Reads "key=value;..." as FormatSettings writes it; a key that is missing or holds a bad value
// takes its default, unknown keys are skipped, and a run past channel 512 is cut there.
Settings ParseSettings(Protocol protocol, const char* text);
std::string FormatSettings(Protocol protocol, const Settings& settings);
// The target as an address and port; false when it is no IPv4 address (with an optional ":port").
bool ResolveTarget(Protocol protocol, const Settings& settings, sockaddr_in& to);
// "a.b.c.d:port" for messages.
std::string AddressText(const sockaddr_in& to);
const char* ProtocolName(Protocol protocol);
// "word 1|word 2|...|" for count pins.
std::string NumberedPinNames(const char* word, int count);
// The universe as users read it: "0:0:1" for Art-Net, "1" for sACN and OLA.
std::string UniverseText(Protocol protocol, const Settings& settings);

// The level a channel gets from an input: the rounded mean of the 1024 values (halves to the
// even neighbour) divided by 20, at most 255.
uint8_t ChannelLevel(const FwValue* values);

// sACN's multicast group of a universe: 239.255.hi.lo, in host byte order.
uint32_t SacnMulticastGroup(int universe);

// Packet layouts. Each writes into out (at least MaxPacketSize bytes) and returns the length.
constexpr size_t MaxPacketSize = 638;
constexpr size_t ArtDmxHeaderSize = 18;
constexpr size_t SacnHeaderSize = 126;
using Cid = std::array<uint8_t, 16>;
// ArtDmx: portAddress is net << 8 | sub-net << 4 | universe; length is made even (2..512).
size_t BuildArtDmx(uint8_t* out, uint16_t portAddress, uint8_t sequence, const uint8_t* data, int length);
// E1.31 data packet with all 512 slots, start code 0. options: SacnTerminated or 0.
constexpr uint8_t SacnTerminated = 0x40;
size_t BuildSacn(uint8_t* out, const Cid& cid, const char* sourceName, uint8_t priority, uint16_t universe,
                 uint8_t sequence, const uint8_t* data, uint8_t options = 0);
// The sequence byte after this one: Art-Net runs 1..255 (0 would switch the check off), sACN 0..255.
uint8_t NextSequence(Protocol protocol, uint8_t sequence);

// The sender id of this user: read from the file "sacn-cid" in the settings folder, made
// and stored there once when it is missing or unreadable.
Cid LoadOrMakeCid();
std::string CidText(const Cid& cid);
bool ParseCid(const std::string& text, Cid& cid);

struct Universe;

// One module instance: its settings and the frame it writes into.
struct Instance {
    TModuleRecord rec{}; // first: the record's address is the instance's
    Protocol protocol = Protocol::ArtNet;
    Settings settings;
    Universe* universe = nullptr; // null when the target is unusable
    void* view = nullptr;         // the settings view while the details window shows it
};

// The registry of one library. Every call comes from the host's main thread, except that the
// sender thread it starts reads the frames.
Instance* CreateInstance(Protocol protocol);
void DestroyInstance(Instance* instance);
// Takes new settings: moves the instance to the frame of its universe and target (its channels
// in the frame it leaves go dark).
void ApplySettings(Instance* instance, const Settings& settings);
// The pass: writes the input's level into the frame. No lock, no system call, no allocation.
void WriteInput(Instance* instance, int input, const FwValue* values);
// Stops the sender (at the library's end).
void StopSender();
// The grand master and blackout the host told, applied to every frame the sender sends.
void SetMaster(int32_t level, bool blackout);

// For the DMX monitor: the name of the instance's frame and its levels as they go out (the
// master applied, UniverseSize of them); false when it sends nothing. Main thread, no lock.
bool Sent(const Instance* instance, std::string& universe, uint8_t* levels);
// A run of channels: the first (from 1) and how many.
struct ChannelRun {
    int first = 1;
    int count = 0;
};
// The runs the other instances of its frame feed (takes the registry's lock).
std::vector<ChannelRun> OtherRuns(const Instance* instance);

// For the settings view: where the instance sends and how that goes.
std::string DestinationText(const Instance* instance);
std::string StatusText(const Instance* instance);

} // namespace fwnet
