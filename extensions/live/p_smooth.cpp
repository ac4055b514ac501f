// Smoothing: every sample follows its input with a time constant of its own for rising and for
// falling levels, so steps become soft fades. The first arrival is taken as it is.
#include <cmath>

#include "live_exports.h"

namespace {

struct Smooth {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t rise = 200, fall = 200; // ms to come about two thirds of the way
    live::Field fields[2] = {
        {fwkit::Int("rise", 0, 10000, 200), "Rise time", &rise, " ms", 10},
        {fwkit::Int("fall", 0, 10000, 200), "Fall time", &fall, " ms", 10},
    };
    void* view = nullptr;
    bool started = false;
    int64_t last = 0;
    float state[FW_VALUE_COUNT] = {};
    void Setup(void* panel) { live::FillRecord(rec, panel, "Smoothing", 1, "in|", 1, "smoothed|", this); }
};

// The share of the way covered in dt with time constant tau.
float Share(int64_t dt, int32_t tau) {
    if (tau <= 0) return 1.0f;
    return static_cast<float>(1.0 - std::exp(-static_cast<double>(dt) / tau));
}

// Every sample a share of the way to its input; levels are never negative, so adding a half
// before the cut rounds as lround does, and the loop vectorises.
FW_VECTOR_CLONES void Follow(float* state, FwValue* values, float up, float down) {
    for (int i = 0; i < FW_VALUE_COUNT; ++i) {
        const float target = values[i];
        float s = state[i];
        s += (target - s) * (target > s ? up : down);
        if (std::fabs(target - s) < 0.5f) s = target; // arrives instead of creeping forever
        state[i] = s;
        values[i] = static_cast<FwValue>(s + 0.5f);
    }
}

uint8_t Process(Smooth& m, FwValue* values) {
    const int64_t now = live::Now();
    if (!m.started) {
        for (int i = 0; i < FW_VALUE_COUNT; ++i) m.state[i] = values[i];
        m.started = true;
        m.last = now;
        return 1;
    }
    int64_t dt = now - m.last;
    m.last = now;
    if (dt < 0) dt = 0;
    Follow(m.state, values, Share(dt, m.rise), Share(dt, m.fall));
    return 1;
}

} // namespace

LIVE_PROCESSOR_EXPORTS(Smooth, "PSmoothing|Time", "smoothSettings",
                       "Rising and falling levels follow the input with time constants of their own: after one, "
                       "two thirds of a step are done.")
