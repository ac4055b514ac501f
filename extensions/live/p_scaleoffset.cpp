// Scale and offset: every sample times a gain, plus an offset, kept within 0..FW_MAX_LEVEL.
#include "live_exports.h"

namespace {

struct ScaleOffset {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t gain = 100;   // per cent
    int32_t offset = 0;   // levels, may be negative
    live::Field fields[2] = {
        {fwkit::Int("gain", 0, 400, 100), "Gain", &gain, " %"},
        {fwkit::Int("offset", -FW_MAX_LEVEL, FW_MAX_LEVEL, 0), "Offset", &offset, "", 10},
    };
    void* view = nullptr;
    void Setup(void* panel) { live::FillRecord(rec, panel, "Scale and Offset", 1, "in|", 1, "out|", this); }
};

FW_VECTOR_CLONES void ScaleAndOffset(FwValue* values, int32_t gain, int32_t offset) {
    for (int i = 0; i < FW_VALUE_COUNT; ++i) {
        int32_t v = (values[i] * gain + 50) / 100 + offset;
        values[i] = static_cast<FwValue>(v < 0 ? 0 : v > FW_MAX_LEVEL ? FW_MAX_LEVEL : v);
    }
}

uint8_t Process(ScaleOffset& m, FwValue* values) {
    ScaleAndOffset(values, m.gain, m.offset);
    return 1;
}

} // namespace

LIVE_PROCESSOR_EXPORTS(ScaleOffset, "PScale and Offset|Levels", "scaleOffsetSettings",
                       "Every sample times the gain, plus the offset; the result stays within 0 and 5119.")
