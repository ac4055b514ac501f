// The fader bank's state, shared by the module and its view.
#pragma once

#include "live_module.h"

namespace faders {

constexpr int Count = 8;

struct Bank {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t level[Count] = {};  // where each fader stands, or is fading to
#define FADER_FIELD(n) {fwkit::Int("f" #n, 0, FW_MAX_LEVEL, 0), #n, &level[n - 1]}
    live::Field fields[Count] = {FADER_FIELD(1), FADER_FIELD(2), FADER_FIELD(3), FADER_FIELD(4),
                                 FADER_FIELD(5), FADER_FIELD(6), FADER_FIELD(7), FADER_FIELD(8)};
#undef FADER_FIELD
    // A fade runs from `from` at `start` to `level` over `length` ms, for each fader of its own.
    int32_t from[Count] = {};
    int64_t start[Count] = {};
    int32_t length[Count] = {};
    void* view = nullptr;

    void Setup(void* panel) {
        live::FillRecord(rec, panel, "Fader Bank", 0, "", Count,
                         "fader 1|fader 2|fader 3|fader 4|fader 5|fader 6|fader 7|fader 8|", this);
    }
    // The level a fader shows at time now.
    int Shown(int k, int64_t now) const {
        if (length[k] <= 0) return level[k];
        int64_t elapsed = now - start[k];
        if (elapsed >= length[k]) return level[k];
        if (elapsed < 0) elapsed = 0;
        return from[k] + static_cast<int>((static_cast<int64_t>(level[k] - from[k]) * elapsed) / length[k]);
    }
    // The user moved a fader: it goes there at once, whatever fade ran.
    void Move(int k, int value) {
        level[k] = value;
        length[k] = 0;
    }
};

// The view of the eight faders: vertical sliders side by side.
void* ShowView(Bank& bank, void* window);

} // namespace faders
