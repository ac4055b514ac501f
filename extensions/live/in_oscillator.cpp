// Oscillator and chaser: eight outputs follow one wave (sine, square, saw, triangle or random)
// at a rate in hertz, scaled by the depth, each output later in the cycle than the one before
// by an eighth of the phase spread. A narrow square with a spread of 360° is a chaser.
#include <cmath>

#include "live_exports.h"

namespace {

constexpr int Outputs = 8;
const char* const WaveNames[] = {"sine", "square", "saw", "triangle", "random"};
enum Wave { Sine, Square, Saw, Triangle, Random };

struct Oscillator {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t wave = Sine;
    int32_t rate = 500;   // millihertz
    int32_t depth = 100;  // per cent
    int32_t spread = 0;   // degrees from output 1 to output 9, were there one
    int32_t width = 50;   // per cent of a cycle the square is high
    live::Field fields[5] = {
        {fwkit::Name("wave", WaveNames, Sine), "Wave", &wave},
        {fwkit::Int("rate", 10, 20000, 500, 3), "Rate", &rate, " Hz", 10},
        {fwkit::Int("depth", 0, 100, 100), "Depth", &depth, " %"},
        {fwkit::Int("spread", 0, 360, 0), "Phase spread", &spread, "\u00b0", 5},
        {fwkit::Int("width", 1, 99, 50), "Square width", &width, " %"},
    };
    void* view = nullptr;
    live::Cycle cycle{1000000}; // rate in millihertz: rate / 10^6 cycles a millisecond
    int64_t held[Outputs] = {};    // the cycle of each output's random level
    int heldLevel[Outputs] = {};
    uint32_t random = 0x9E3779B9u;
    void Setup(void* panel) {
        live::FillRecord(rec, panel, "Oscillator", 0, "", Outputs,
                         "wave 1|wave 2|wave 3|wave 4|wave 5|wave 6|wave 7|wave 8|", this);
        for (int k = 0; k < Outputs; ++k) held[k] = INT64_MIN; // no cycle yet, not even the one before the first
    }
    // 0..1 at the given point of the cycle of output k (from 0).
    double Shape(int k) {
        double p = cycle.Fraction() - spread / 360.0 * k / Outputs; // later outputs lag behind
        double whole = std::floor(p);
        p -= whole;
        switch (wave) {
        case Sine: return 0.5 - 0.5 * std::cos(6.283185307179586 * p);
        case Square: return p < width / 100.0 ? 1.0 : 0.0;
        case Saw: return p;
        case Triangle: return p < 0.5 ? 2 * p : 2 - 2 * p;
        default: {
            // A new level each time the output's cycle begins, held through it.
            int64_t c = cycle.Whole() + static_cast<int64_t>(whole);
            if (held[k] != c) {
                held[k] = c;
                heldLevel[k] = static_cast<int>(live::NextRandom(random) % (FW_MAX_LEVEL + 1));
            }
            return heldLevel[k] / static_cast<double>(FW_MAX_LEVEL);
        }
        }
    }
};

// Every pass asks for output 1 first: that call moves the wave on.
int Level(Oscillator& m, int output) {
    if (output == 1) m.cycle.Update(live::Now(), m.rate);
    return static_cast<int>(std::lround(m.Shape(output - 1) * m.depth / 100.0 * FW_MAX_LEVEL));
}

} // namespace

LIVE_FIELD_MODULE_EXPORTS(Oscillator, "IOscillator|Generators", "oscillatorSettings",
                          "Each output lags the one before by an eighth of the phase spread. A narrow square with a"
                          " spread of 360\u00b0 chases from output to output.")
LIVE_SOURCE_ACTION(Oscillator, Outputs)
