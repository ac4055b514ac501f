// The meter bank's state, shared by the module and its view.
#pragma once

#include <array>

#include "fw_plugin.h"

namespace meters {

constexpr int Inputs = 8;

struct Meters {
    TModuleRecord rec{};
    int32_t scale = fwkit::Percent; // of fwkit::Scales
    int32_t peaks = 1;              // shows the peak marks
    std::array<uint16_t, Inputs> level{};
    void* view = nullptr;
};

void* ShowView(Meters& m, void* window);

} // namespace meters
