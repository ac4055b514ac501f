// Flash keys: eight keys, each its output at its level while held (momentary) or from one press
// to the next (toggle). Keys reach the module through the host's keyboard call.
#include "in_flashkeys.h"

#include "live_exports.h"

using flash::Keys;

namespace {

int Level(const Keys& k, int output) { return k.on[output - 1] ? k.level[output - 1] : 0; }

} // namespace

LIVE_MODULE_EXPORTS(Keys, "IFlash Keys|Controls")
LIVE_SOURCE_ACTION(Keys, flash::Count)

FW_EXPORT void FW_CALL keyboard(TModuleRecord* rec, uint32_t key, int32_t keyData) {
    live::Of<Keys>(rec).Take(key, keyData);
}

FW_VIEW_SHOW_EXPORT(Keys, flash::ShowView)

FW_EXPORT void FW_CALL hide(TModuleRecord* rec) {
    Keys& k = live::Of<Keys>(rec);
    k.learning = -1; // no view left to tell which key is being assigned
    fwkit::HideView(k);
}

// "k1=49;m1=momentary;l1=5119;k2=...": key code, mode and level of each key.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Keys& k = live::Of<Keys>(rec);
    live::ReadFields(k.fields, settings, true);
    for (int i = 0; i < flash::Count; ++i) k.on[i] = k.down[i] = false;
}
