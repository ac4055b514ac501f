// Beat clock from tap tempo: a pulse at every beat and a ramp through each beat, at a tempo the
// user taps on a key, on the Tap button of its view or, in the variant with an input, with a
// level that rises past half. The tempo is saved with the desktop.
#include "in_beatclock.h"

#include "live_exports.h"

using beat::Clock;

#ifdef BEATCLOCK_TAP_INPUT
constexpr int Inputs = 1;
constexpr const char* Entry = "PBeat Clock (tap input)|Time";
#else
constexpr int Inputs = 0;
constexpr const char* Entry = "IBeat Clock|Controls";
#endif
constexpr int High = 2560, Low = 2048; // the input taps on rising past High, after falling below Low

void beat::Clock::Setup(void* panel) {
    live::FillRecord(rec, panel, "Beat Clock", Inputs, "tap|", 2, "beat|ramp|", this);
}

LIVE_MODULE_EXPORTS(Clock, Entry)

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t output, const char* linkedInputs,
                                 const char* linkedOutputs, FwValue* values) {
    (void)linkedInputs; (void)linkedOutputs;
    Clock& c = live::Of<Clock>(rec);
    const int64_t now = live::Now();
    // Each arrival asks for output 1 first: that call looks at the input and moves the beat on.
    if (output == 1) {
        if (input == 1) {
            int level = fw_mean_level(values);
            if (level >= High && !c.pinHigh) {
                c.pinHigh = true;
                c.Tap(now);
            } else if (level < Low) {
                c.pinHigh = false;
            }
        }
        c.Advance(now);
    }
    if (output == 1) live::Fill(values, c.InPulse() ? FW_MAX_LEVEL : 0);
    else if (output == 2) live::Fill(values, static_cast<int>(c.phase * FW_MAX_LEVEL + 0.5));
    else return 0;
    return 1;
}

FW_EXPORT void FW_CALL keyboard(TModuleRecord* rec, uint32_t key, int32_t keyData) {
    live::Of<Clock>(rec).TakeKey(key, keyData, live::Now());
}

FW_VIEW_SHOW_EXPORT(Clock, beat::ShowView)

FW_EXPORT void FW_CALL hide(TModuleRecord* rec) {
    Clock& c = live::Of<Clock>(rec);
    c.learning = false;
    fwkit::HideView(c);
}

// "bpm=120.00;key=84;pulse=100".
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    live::ReadFields(live::Of<Clock>(rec).fields, settings, true);
}
