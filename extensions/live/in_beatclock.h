// The beat clock's state, shared by the module and its view.
#pragma once

#include "live_module.h"

namespace beat {

constexpr int MaxTaps = 8;
constexpr int64_t TapPause = 2000; // ms: a longer gap starts a new count

struct Clock {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t bpm = 12000;  // hundredths of a beat per minute
    int32_t key = 'T';    // the tap key's virtual-key code, 0 for none
    int32_t pulse = 100;  // ms the beat output stays at full
    live::Field fields[3] = {
        {fwkit::Int("bpm", 2000, 30000, 12000, 2), "Tempo", &bpm, " BPM", 100},
        {fwkit::Int("key", 0, 255, 'T'), "Tap key", &key},
        {fwkit::Int("pulse", 10, 1000, 100), "Pulse length", &pulse, " ms", 10},
    };
    live::Cycle beats{6000000}; // bpm in hundredths: bpm / (6 * 10^6) beats a millisecond
    double phase = 0;            // of the current beat as the pass last saw it, 0 <= phase < 1
    int64_t taps[MaxTaps] = {};
    int tapCount = 0;
    bool keyDown = false;
    bool pinHigh = false;
    bool learning = false; // the next key press becomes the tap key
    void* view = nullptr;

    void Setup(void* panel);
    double BeatMs() const { return 6000000.0 / bpm; }
    // A tap at time t: the beat starts again there, and two taps or more set the tempo from
    // their mean distance.
    void Tap(int64_t t) {
        if (tapCount > 0 && (t - taps[tapCount - 1] > TapPause || t < taps[tapCount - 1])) tapCount = 0;
        if (tapCount == MaxTaps) {
            for (int i = 1; i < MaxTaps; ++i) taps[i - 1] = taps[i];
            --tapCount;
        }
        taps[tapCount++] = t;
        if (tapCount >= 2) {
            double distance = static_cast<double>(taps[tapCount - 1] - taps[0]) / (tapCount - 1);
            if (distance > 0) {
                double hundredths = 6000000.0 / distance;
                bpm = static_cast<int32_t>(hundredths < 2000 ? 2000 : hundredths > 30000 ? 30000 : hundredths + 0.5);
            }
        }
        beats.Restart(t, bpm);
        phase = 0;
    }
    void Advance(int64_t now) {
        beats.Update(now, bpm);
        phase = beats.Fraction();
    }
    bool InPulse() const { return phase * BeatMs() < pulse; }
    void TakeKey(uint32_t vk, int32_t keyData, int64_t now) {
        const bool release = (static_cast<uint32_t>(keyData) & 0x80000000u) != 0;
        if (learning) {
            if (release) return;
            key = static_cast<int32_t>(vk & 0xFF);
            learning = false;
            keyDown = true;
            return;
        }
        if (key == 0 || static_cast<uint32_t>(key) != vk) return;
        if (release) keyDown = false;
        else if (!keyDown) { // a held key repeats its press
            keyDown = true;
            Tap(now);
        }
    }
};

void* ShowView(Clock& clock, void* window);

} // namespace beat
