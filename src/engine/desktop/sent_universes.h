#pragma once
// What the show sends, at a glance: every universe that an output on the desktop (or inside its
// components) feeds, with its levels as they go out and which module feeds which channels.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <flarewave/module.h>

namespace fw {

class TDesktop;

// A run of channels (First from 1) and the module that feeds it: "Art-Net (id 1002)", with
// " in Dimmers (id 7)" for a module inside a component.
struct TChannelFeed {
    int First = 1;
    int Count = 0;
    std::string Module;
    bool operator==(const TChannelFeed&) const = default;
};

struct TSentUniverse {
    std::string Name;
    std::array<uint8_t, FW_UNIVERSE_SIZE> Levels{};
    std::vector<TChannelFeed> Feeds; // in the order of the modules
};

// Asks every module that tells what it sends, in the desktop's order and depth first into the
// components; universes in the order they were first named. Modules that name one universe
// share its entry (their frames are one: the last one asked gives the levels).
std::vector<TSentUniverse> CollectSentUniverses(const TDesktop& desktop);

} // namespace fw
