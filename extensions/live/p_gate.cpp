// Threshold and gate: opens when the level reaches the threshold and closes when it falls to
// the threshold less the hysteresis (or to 0, when the hysteresis is as large as the threshold). Open, the gate passes its values and the switch sends full;
// closed, both send 0.
#include "live_exports.h"

namespace {

const char* const ModeNames[] = {"gate", "switch"};
enum Mode { Gate, Switch };

struct GateModule {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t mode = Gate, threshold = 2560, hysteresis = 100;
    live::Field fields[3] = {
        {fwkit::Name("mode", ModeNames, Gate), "Mode", &mode},
        {fwkit::Int("threshold", 0, FW_MAX_LEVEL, 2560), "Threshold", &threshold, "", 10},
        {fwkit::Int("hysteresis", 0, FW_MAX_LEVEL, 100), "Hysteresis", &hysteresis, "", 10},
    };
    void* view = nullptr;
    bool open = false;
    void Setup(void* panel) { live::FillRecord(rec, panel, "Threshold / Gate", 1, "in|", 1, "out|", this); }
};

uint8_t Process(GateModule& m, FwValue* values) {
    const int level = fw_mean_level(values);
    if (level >= m.threshold) m.open = true;
    else if (level <= m.threshold - m.hysteresis || level == 0) m.open = false;
    if (!m.open) live::Fill(values, 0);
    else if (m.mode == Switch) live::Fill(values, FW_MAX_LEVEL);
    return 1;
}

} // namespace

LIVE_PROCESSOR_EXPORTS(GateModule, "PThreshold / Gate|Levels", "gateSettings",
                       "Opens at the threshold and closes at the threshold less the hysteresis. Open, a gate "
                       "passes its values and a switch sends full; closed, both send 0.")
