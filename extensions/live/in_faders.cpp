// Fader bank: eight faders, each an output level 0..FW_MAX_LEVEL. A scene stores the eight levels and
// its recall fades every fader from where it stands to the stored level over the fade time.
#include "in_faders.h"

#include "live_exports.h"

using faders::Bank;

namespace {

int Level(const Bank& b, int output) { return b.Shown(output - 1, live::Now()); }

} // namespace

LIVE_MODULE_EXPORTS(Bank, "IFader Bank|Controls")
LIVE_SOURCE_ACTION(Bank, faders::Count)

FW_VIEW_EXPORTS(Bank, faders::ShowView)

// "f1=N;...;f8=N": where the faders stand (a fade is saved at its end).
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Bank& b = live::Of<Bank>(rec);
    live::ReadFields(b.fields, settings, true);
    for (int k = 0; k < faders::Count; ++k) b.length[k] = 0;
}

// The scene holds the same text. A fader the data names no valid level for keeps its place.
FW_EXPORT void FW_CALL openscene(TModuleRecord* rec, const char* data, int32_t fadeTimeMs, int32_t reserved) {
    (void)reserved;
    Bank& b = live::Of<Bank>(rec);
    const int64_t now = live::Now();
    int32_t stood[faders::Count];
    for (int k = 0; k < faders::Count; ++k) stood[k] = b.Shown(k, now);
    live::ReadFields(b.fields, data, false);
    for (int k = 0; k < faders::Count; ++k) {
        b.from[k] = stood[k];
        b.start[k] = now;
        b.length[k] = fadeTimeMs > 0 && b.level[k] != stood[k] ? fadeTimeMs : 0;
    }
}

FW_EXPORT int32_t FW_CALL savescene(TModuleRecord* rec, char* buffer, int32_t size) {
    return live::WriteFields(live::Of<Bank>(rec).fields, buffer, size);
}
