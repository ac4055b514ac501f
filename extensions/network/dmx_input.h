// DMX in modules: the instances of one library, the sockets they listen on and the thread that
// reads them. The thread merges the senders of each universe and hands every instance of that
// universe the merged frame through a LatestValue, so the pass reads levels without a lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "dmx_receive.h"

namespace fwnet {

enum class OnLoss { Hold, Zero };

struct InputSettings {
    int net = 0;      // Art-Net 0..127
    int subnet = 0;   // Art-Net 0..15
    int universe = 0; // Art-Net 0..15, sACN 1..63999
    int first = 1;    // first channel 1..512
    int channels = MaxChannels;
    std::string listen; // an IPv4 address of this computer; empty: every interface
    int port = 0;       // 0: the protocol's own
    OnLoss onLoss = OnLoss::Hold;
    int lossMs = 2500; // with OnLoss::Zero: how long a silence lasts before the levels fall to 0

    bool operator==(const InputSettings&) const = default;
};

InputSettings DefaultInputSettings(Protocol protocol);
// Reads "key=value;..." as FormatInputSettings writes it; a key that is missing or holds a bad
// value takes its default.
InputSettings ParseInputSettings(Protocol protocol, const char* text);
std::string FormatInputSettings(Protocol protocol, const InputSettings& settings);
// The universe number as the packets carry it: sACN's own, or Art-Net's port address.
uint16_t InputUniverseNumber(Protocol protocol, const InputSettings& settings);

// What the thread hands an instance.
struct InputFrame {
    DmxFrame levels{};
    bool live = false; // false once every sender of the universe went silent or ended
};

struct Listener;

struct InputInstance {
    TModuleRecord rec{}; // first: the record's address is the instance's
    Protocol protocol = Protocol::ArtNet;
    InputSettings settings;
    Listener* listener = nullptr; // null while the socket could not be opened
    std::string listenError;      // why, then
    LatestValue<InputFrame> latest;
    // The pass's own.
    std::chrono::steady_clock::time_point lastLive{};
    std::chrono::steady_clock::time_point passTime{};
    int lastOutput = fwnet::MaxChannels + 1; // the first output asked for begins a pass
    bool everLive = false;
    void* view = nullptr;
};

InputInstance* CreateInputInstance(Protocol protocol);
void DestroyInputInstance(InputInstance* instance);
void ApplyInputSettings(InputInstance* instance, const InputSettings& settings);
// The pass: the level of output pin `output` (from 1). No lock, no system call but the clock.
FwValue OutputLevel(InputInstance* instance, int output, std::chrono::steady_clock::time_point now);
// Takes what the thread handed over since the last pass (once per pass, before OutputLevel).
void TakeFrame(InputInstance* instance, std::chrono::steady_clock::time_point now);
void StopListeners();

// For the settings view.
struct SenderSeen {
    std::string address;
    std::string name;
    int priority = 0;
    int rate = 0; // frames a second
};
struct InputStatus {
    std::string error; // why the socket could not be opened, or empty
    std::vector<SenderSeen> senders;
    uint64_t frames = 0;    // data packets of this universe taken
    uint64_t malformed = 0; // datagrams of the port refused, for every universe
};
InputStatus StatusOf(const InputInstance* instance);

} // namespace fwnet
