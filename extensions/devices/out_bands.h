// The band display's state, shared by the module and its view.
#pragma once

#include <array>

#include "fw_plugin.h"

namespace bands {

constexpr int Inputs = 8;

enum Zoom : int32_t { All, Left, Right };

struct Bands {
    TModuleRecord rec{};
    int32_t zoom = All;
    std::array<uint16_t, Inputs> level{};
    void* view = nullptr;
};

void* ShowView(Bands& b, void* window);

} // namespace bands
