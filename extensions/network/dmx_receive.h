// DMX in over Ethernet: reading Art-Net and sACN data packets, merging sACN sources of one
// universe, and handing a frame from the receiving thread to the pass without a lock.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net_core.h"

namespace fwnet {

using DmxFrame = std::array<uint8_t, UniverseSize>;

// The level an input pin gives a DMX value: the inverse of ChannelLevel, full at 255.
constexpr FwValue LevelOfDmx(uint8_t dmx) {
    return dmx == 255 ? static_cast<FwValue>(5119) : static_cast<FwValue>(dmx * 20);
}

// What a received packet said. slots counts the channels the packet carries (1..512).
struct ReceivedDmx {
    uint16_t universe = 0; // sACN universe, or the Art-Net port address (net << 8 | sub-net << 4 | universe)
    uint8_t sequence = 0;
    int slots = 0;
    const uint8_t* data = nullptr; // into the packet
    // sACN only
    Cid cid{};
    std::string sourceName;
    uint8_t priority = SacnDefaultPriority;
    bool terminated = false;
    bool preview = false;
};

enum class PacketKind {
    Dmx,     // levels for a universe
    Other,   // a well-formed packet of the protocol that carries no levels (ArtPoll, sync, a start code)
    Malformed
};

// Read a datagram. A packet that is shorter than its header, claims more than it holds, or holds
// values out of the protocol's range is Malformed; data then points nowhere.
PacketKind ReadArtNet(const uint8_t* packet, size_t size, ReceivedDmx& out);
PacketKind ReadSacn(const uint8_t* packet, size_t size, ReceivedDmx& out);

// The senders of one universe. A sender is kept while it sends; one silent for SourceTimeout, or
// an sACN source that says it terminates, is dropped. The merge: the highest priority among the
// senders kept, then the highest level of each channel among the senders of that priority (Art-Net
// senders all have the default priority, so they merge highest level first, as Art-Net's own
// merge does).
class DmxMerge {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds SourceTimeout{2500};

    struct Source {
        std::string key; // the sACN CID, or the Art-Net sender's address
        std::string name;
        std::string address;
        uint8_t priority = 0;
        DmxFrame levels{};
        int slots = 0;
        Clock::time_point lastSeen{};
        // Frames a second, counted over the last whole second.
        int framesInSecond = 0;
        int rate = 0;
        Clock::time_point secondStart{};
    };

    // Takes a packet of this universe from the sender named by key.
    void Take(const ReceivedDmx& packet, const std::string& key, const std::string& address, Clock::time_point now);
    // Drops the sources that went silent; true when any went.
    bool Expire(Clock::time_point now);
    // The merged levels of the sources kept (channels no source sends are 0).
    DmxFrame Merged() const;
    const std::vector<Source>& Sources() const { return sources_; }
    bool Empty() const { return sources_.empty(); }

private:
    std::vector<Source> sources_;
};

// Hands the latest value from one writer thread to one reader without a lock: three slots, the
// writer fills its own and swaps it with the middle one; the reader swaps the middle one with its
// own when a fresh value stands there. Neither waits for the other.
template <typename T> class LatestValue {
public:
    T& Back() { return slots_[back_]; }
    // Publishes what was written into Back().
    void Publish() {
        const uint8_t previous = middle_.exchange(static_cast<uint8_t>(back_ | Fresh), std::memory_order_acq_rel);
        back_ = previous & Index;
    }
    // Takes the latest published value when there is a new one; the value stays readable until
    // the next call.
    bool Update() {
        if (!(middle_.load(std::memory_order_relaxed) & Fresh)) return false;
        const uint8_t previous = middle_.exchange(front_, std::memory_order_acq_rel);
        front_ = previous & Index;
        return true;
    }
    const T& Front() const { return slots_[front_]; }

private:
    static constexpr uint8_t Fresh = 4, Index = 3;
    std::array<T, 3> slots_{};
    uint8_t back_ = 0;                // writer's
    std::atomic<uint8_t> middle_{1};  // shared
    uint8_t front_ = 2;               // reader's
};

} // namespace fwnet
