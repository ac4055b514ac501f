// The audio input's analysis: overall level, bass / mid / treble and beats from mono samples,
// in hops of about 5 ms. Levels are 0..1: a full-scale sine at gain 1 gives 1. Each level
// rises within about 40 ms and falls back linearly, from full to nothing in the decay time;
// the beat jumps to full at once and falls the same way.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace fwdev {

// A second-order section (RBJ cookbook), Q = 1/sqrt(2).
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    float Run(float x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return static_cast<float>(y);
    }
    static Biquad Make(double hz, double rate, bool high) {
        const double w = 2 * M_PI * std::min(hz, rate * 0.45) / rate;
        const double alpha = std::sin(w) / (2 * M_SQRT1_2);
        const double c = std::cos(w);
        const double a0 = 1 + alpha;
        Biquad f;
        f.b1 = (high ? -(1 + c) : 1 - c) / a0;
        f.b0 = f.b2 = (high ? (1 + c) : (1 - c)) / 2 / a0;
        f.a1 = -2 * c / a0;
        f.a2 = (1 - alpha) / a0;
        return f;
    }
};

// Two sections in a row: 24 dB an octave.
struct Filter {
    Biquad a, b;
    Filter() = default;
    Filter(double hz, double rate, bool high) : a(Biquad::Make(hz, rate, high)), b(Biquad::Make(hz, rate, high)) {}
    float Run(float x) { return b.Run(a.Run(x)); }
};

struct AudioLevels {
    float level = 0, bass = 0, mid = 0, treble = 0, beat = 0;
};

class Analyser {
public:
    static constexpr double BassTop = 250;    // Hz
    static constexpr double TrebleFrom = 4000; // Hz
    static constexpr double BeatGap = 0.2;    // s: at most 300 beats a minute
    static constexpr double Onset = 2.5;      // a beat: a hop this many times the recent energy
    static constexpr float Loudest = 1000;    // 60 dB over full scale: the filters' squares stay finite

    explicit Analyser(double rate)
        : rate_(rate),
          hop_(std::max<size_t>(1, static_cast<size_t>(rate * 0.005))),
          bass_(BassTop, rate, false),
          midLow_(BassTop, rate, true),
          midHigh_(TrebleFrom, rate, false),
          treble_(TrebleFrom, rate, true) {}

    void SetGain(double factor) { gain_ = factor; }
    void SetDecay(double seconds) { decay_ = std::max(seconds, 0.001); }
    uint32_t Beats() const { return beats_; }
    const AudioLevels& Levels() const { return out_; }

    // Feeds samples; after each hop calls done(levels). A NaN or an infinity is dropped: once in
    // the filters and the means it would stay there for good.
    template <typename Done>
    void Feed(const float* x, size_t n, Done&& done) {
        for (size_t i = 0; i < n; ++i) {
            if (!std::isfinite(x[i])) continue;
            const float s = std::clamp(x[i], -Loudest, Loudest);
            const float b = bass_.Run(s), m = midHigh_.Run(midLow_.Run(s)), t = treble_.Run(s);
            sum_[0] += double(s) * s;
            sum_[1] += double(b) * b;
            sum_[2] += double(m) * m;
            sum_[3] += double(t) * t;
            if (++filled_ == hop_) {
                EndHop();
                done(out_);
            }
        }
    }

private:
    void EndHop() {
        const double hopTime = double(hop_) / rate_;
        const double fall = hopTime / decay_;
        float* levels[4] = {&out_.level, &out_.bass, &out_.mid, &out_.treble};
        // Mean squares over about 40 ms: a hop is shorter than a bass period.
        const double smooth = std::min(1.0, hopTime / 0.04);
        for (int k = 0; k < 4; ++k) {
            power_[k] += (sum_[k] / double(hop_) - power_[k]) * smooth;
            double value = std::min(1.0, std::sqrt(power_[k]) * M_SQRT2 * gain_);
            *levels[k] = static_cast<float>(std::max(value, *levels[k] - fall));
        }
        // Onsets in the whole signal or in the bass, against their recent mean.
        const double full = sum_[0] / double(hop_), low = sum_[1] / double(hop_);
        const bool loud = full * gain_ * gain_ > 1e-5;
        const bool onset = full > Onset * recent_[0] || low > Onset * recent_[1];
        sinceBeat_ += hopTime;
        if (loud && onset && sinceBeat_ >= BeatGap) {
            ++beats_;
            sinceBeat_ = 0;
            out_.beat = 1;
        } else {
            out_.beat = static_cast<float>(std::max(0.0, out_.beat - fall));
        }
        const double follow = hopTime / 0.25; // the recent mean follows within a quarter second
        recent_[0] += (full - recent_[0]) * follow;
        recent_[1] += (low - recent_[1]) * follow;
        std::fill(sum_, sum_ + 4, 0.0);
        filled_ = 0;
    }

    double rate_;
    size_t hop_;
    Filter bass_, midLow_, midHigh_, treble_;
    double gain_ = 1.0;
    double decay_ = 0.3;
    double sum_[4] = {0, 0, 0, 0};
    double power_[4] = {0, 0, 0, 0};
    size_t filled_ = 0;
    double recent_[2] = {0, 0};
    double sinceBeat_ = 1e9;
    uint32_t beats_ = 0;
    AudioLevels out_;
};

} // namespace fwdev
