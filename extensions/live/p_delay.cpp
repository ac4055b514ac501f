// Delay: the level that arrived the set time ago. It keeps the level (the rounded mean) of each
// arrival with its time, in a ring of fixed size: at 2.5 ms a pass it holds ten seconds. Until
// a level is old enough, nothing is sent.
#include "live_exports.h"

namespace {

constexpr int Ring = 4096;

struct Delay {
    TModuleRecord rec; // first: the record's address is the instance's
    int32_t delay = 500; // ms
    live::Field fields[1] = {{fwkit::Int("delay", 0, 10000, 500), "Delay", &delay, " ms", 10}};
    void* view = nullptr;
    int64_t when[Ring] = {};
    uint16_t level[Ring] = {};
    int oldest = 0, count = 0; // the entries kept, oldest first
    void Setup(void* panel) { live::FillRecord(rec, panel, "Delay", 1, "in|", 1, "delayed|", this); }
};

uint8_t Process(Delay& m, FwValue* values) {
    const int64_t now = live::Now();
    if (m.count == Ring) { // full: the oldest goes
        m.oldest = (m.oldest + 1) % Ring;
        --m.count;
    }
    int slot = (m.oldest + m.count) % Ring;
    m.when[slot] = now;
    m.level[slot] = static_cast<uint16_t>(fw_mean_level(values));
    ++m.count;
    // Drop what a newer entry, old enough itself, has replaced.
    const int64_t due = now - m.delay;
    while (m.count > 1 && m.when[(m.oldest + 1) % Ring] <= due) {
        m.oldest = (m.oldest + 1) % Ring;
        --m.count;
    }
    if (m.when[m.oldest] > due) return 0;
    live::Fill(values, m.level[m.oldest]);
    return 1;
}

} // namespace

LIVE_PROCESSOR_EXPORTS(Delay, "PDelay|Time", "delaySettings",
                       "Sends the level that arrived the delay ago; nothing until the first one is that old.")
