// The fader bank's state, shared by the module and its view.
#pragma once

#include "live_module.h"

namespace faders {

constexpr int Count = 8;

struct Bank {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t level[Count] = {};  // where each fader stands, or is fading to
    live::Field fields[Count] = {
        {"f1", "1", &level[0], 0, live::Full, 0}, {"f2", "2", &level[1], 0, live::Full, 0},
        {"f3", "3", &level[2], 0, live::Full, 0}, {"f4", "4", &level[3], 0, live::Full, 0},
        {"f5", "5", &level[4], 0, live::Full, 0}, {"f6", "6", &level[5], 0, live::Full, 0},
        {"f7", "7", &level[6], 0, live::Full, 0}, {"f8", "8", &level[7], 0, live::Full, 0},
    };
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
void* ShowView(void* window, Bank& bank);

} // namespace faders
