// Flash keys: eight keys, each its output at its level while held (momentary) or from one press
// to the next (toggle). Keys reach the module through the host's keyboard call.
#include "in_flashkeys.h"

#include "live_exports.h"

using flash::Keys;

FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) {
    return live::WriteText("IFlash Keys|Controls", buffer, size);
}
FW_EXPORT TModuleRecord* FW_CALL create(void* panel) { return live::Create<Keys>(panel); }
FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { live::Destroy<Keys>(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t output, const char* linkedInputs,
                                 const char* linkedOutputs, FwValue* values) {
    (void)input; (void)linkedInputs; (void)linkedOutputs;
    if (output < 1 || output > flash::Count) return 0;
    const Keys& k = live::Of<Keys>(rec);
    live::Fill(values, k.on[output - 1] ? k.level[output - 1] : 0);
    return 1;
}

FW_EXPORT void FW_CALL keyboard(TModuleRecord* rec, uint32_t key, int32_t keyData) {
    live::Of<Keys>(rec).Take(key, keyData);
}

FW_EXPORT void FW_CALL show(TModuleRecord* rec, void* window) {
#ifdef LIVE_HAS_VIEW
    Keys& k = live::Of<Keys>(rec);
    if (!k.view) k.view = flash::ShowView(window, k);
#else
    (void)rec; (void)window;
#endif
}

FW_EXPORT void FW_CALL hide(TModuleRecord* rec) {
    Keys& k = live::Of<Keys>(rec);
    k.learning = -1; // no view left to tell which key is being assigned
    live::Hide<Keys>(rec);
}

// "k1=49;m1=momentary;l1=5119;k2=...": key code, mode and level of each key.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Keys& k = live::Of<Keys>(rec);
    live::ReadFields(k.fields, settings, true);
    for (int i = 0; i < flash::Count; ++i) k.on[i] = k.down[i] = false;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return live::WriteFields(live::Of<Keys>(rec).fields, buffer, size);
}

LIVE_CLOCK_SEAM
