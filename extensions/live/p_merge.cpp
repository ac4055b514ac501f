// Merge: up to four inputs into one output, sample by sample, by their highest, their lowest or
// their sum (kept within 0..FW_MAX_LEVEL). Each arrival sends the merge of the latest values of every
// linked input, so the output is up to date after the last input of a pass has arrived.
#include <cstring>

#include "live_exports.h"

namespace {

constexpr int Inputs = 4;
const char* const ModeNames[] = {"max", "min", "sum"};
enum Mode { Max, Min, Sum };

struct Merge {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t mode = Max;
    live::Field fields[1] = {{fwkit::Name("mode", ModeNames, Max), "Mode", &mode}};
    void* view = nullptr;
    bool arrived[Inputs] = {};
    FwValue latest[Inputs][FW_VALUE_COUNT] = {};
    void Setup(void* panel) { live::FillRecord(rec, panel, "Merge", Inputs, "in 1|in 2|in 3|in 4|", 1, "merged|", this); }
};

} // namespace

LIVE_FIELD_MODULE_EXPORTS(Merge, "PMerge|Mixing", "mergeSettings",
                          "The highest, the lowest or the sum of the linked inputs, sample by sample; each arrival "
                          "sends the merge of the latest values.")

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t output, const char* linkedInputs,
                                 const char* linkedOutputs, FwValue* values) {
    (void)output; (void)linkedOutputs;
    if (input < 1 || input > Inputs) return 0;
    Merge& m = live::Of<Merge>(rec);
    std::memcpy(m.latest[input - 1], values, sizeof m.latest[0]);
    m.arrived[input - 1] = true;
    bool first = true;
    for (int k = 0; k < Inputs; ++k) {
        // An input whose link is gone no longer counts with what it sent last.
        if (!m.arrived[k] || (k != input - 1 && !live::PinLinked(linkedInputs, k + 1))) continue;
        const FwValue* in = m.latest[k];
        if (first) {
            std::memcpy(values, in, sizeof m.latest[0]);
            first = false;
            continue;
        }
        for (int i = 0; i < FW_VALUE_COUNT; ++i) {
            switch (m.mode) {
            case Max: if (in[i] > values[i]) values[i] = in[i]; break;
            case Min: if (in[i] < values[i]) values[i] = in[i]; break;
            default: {
                int sum = values[i] + in[i];
                values[i] = static_cast<FwValue>(sum > FW_MAX_LEVEL ? FW_MAX_LEVEL : sum);
            }
            }
        }
    }
    return 1;
}
