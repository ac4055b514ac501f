// DMX in modules: the instances of one library and the feed they take their frames from, the
// sockets of Art-Net and sACN (dmx_listen.cpp) or OLA's daemon (ola_input.cpp). The feed's thread
// hands every instance of a universe its frame through a LatestValue, so the pass reads levels
// without a lock.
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
    int universe = 0; // Art-Net 0..15, sACN 1..63999, OLA 0..65535
    int first = 1;    // first channel 1..512
    int channels = MaxChannels;
    std::string listen; // an IPv4 address of this computer; empty: every interface
    int port = 0;       // 0: the protocol's own
    int rpcPort = OlaDefaultRpcPort; // OLA only: the daemon's on this computer
    OnLoss onLoss = OnLoss::Hold;
    int lossMs = 2500; // with OnLoss::Zero: how long a silence lasts before the levels fall to 0

    bool operator==(const InputSettings&) const = default;
};

InputSettings DefaultInputSettings(Protocol protocol);
// Reads "key=value;..." as FormatInputSettings writes it; a key that is missing or holds a bad
// value takes its default.
InputSettings ParseInputSettings(Protocol protocol, const char* text);
std::string FormatInputSettings(Protocol protocol, const InputSettings& settings);
// The universe number as the packets carry it: sACN's and OLA's own, or Art-Net's port address.
uint16_t InputUniverseNumber(Protocol protocol, const InputSettings& settings);

// What the thread hands an instance.
struct InputFrame {
    DmxFrame levels{};
    bool live = false; // false once every sender of the universe went silent or ended
};

struct Listener; // the feed's, one per socket or daemon

struct InputInstance {
    TModuleRecord rec{}; // first: the record's address is the instance's
    Protocol protocol = Protocol::ArtNet;
    InputSettings settings;
    Listener* listener = nullptr; // null while the feed could not take the instance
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
// Every sample of an output's array at its level (fw_fill_values, vectorised: filling is most of
// what an input costs a pass).
void FillLevel(FwValue* values, FwValue level);

// For the settings view.
struct SenderSeen {
    std::string address;
    std::string name;
    int priority = 0;
    int rate = 0; // frames a second
};
struct InputStatus {
    std::string error; // why the feed gives nothing (no socket, no daemon), or empty
    std::vector<SenderSeen> senders;
    uint64_t frames = 0;    // data packets of this universe taken
    uint64_t malformed = 0; // datagrams of the port refused, for every universe
};
InputStatus StatusOf(const InputInstance* instance);

// The feed's thread hands an instance a frame (with the feed's lock held, so one writer at a time).
void PublishFrame(InputInstance& instance, const DmxFrame& levels, bool live);
// The same frame to every instance of a universe.
inline void PublishFrame(const std::vector<InputInstance*>& users, const DmxFrame& levels, bool live) {
    for (InputInstance* user : users) PublishFrame(*user, levels, live);
}

// Where the instances of a library take their frames from: the sockets of Art-Net and sACN, or
// OLA's daemon. Join subscribes the instance to its universe (setting its listener) and returns
// why it could not, or an empty text; Leave undoes it; Stop ends the feed's threads (at the
// library's end); Status gives all of the status but a missing listener's error.
class Feed {
public:
    virtual ~Feed() = default;
    virtual std::string Join(InputInstance* instance) = 0;
    virtual void Leave(InputInstance* instance) = 0;
    virtual void Stop() = 0;
    virtual InputStatus Status(const InputInstance* instance) = 0;
};
Feed& TheFeed(); // the library's own

} // namespace fwnet
