/*
 * Holds the pointer to the current request store and the C callbacks through which modules write
 * into it. FillHostCallbacks hands the callbacks to a module; they have no effect until
 * SetActiveRequests has named a store. A later request replaces an earlier one of the same kind.
 */
#include "engine/module/requests.h"

namespace fw {
namespace {

THostRequests* activeRequests = nullptr;

} // namespace

void SetActiveRequests(THostRequests* requests) { activeRequests = requests; }

THostRequests* ActiveRequests() { return activeRequests; }

extern "C" {

void FW_CALL HostLoadDesktop(const char* fileName) {
    if (!activeRequests || !fileName) return;
    try {
        activeRequests->PendingDesktopFile = fileName;
    } catch (...) {
        // Nothing may unwind into module code; the request is lost.
    }
}

void FW_CALL HostNextScene(void) {
    if (activeRequests) activeRequests->SceneAdvanceRequest = true;
}

void FW_CALL HostNextProgram(void) { HostSelectProgram(1, 0); }

void FW_CALL HostSetFadeTime(int32_t fadeTimeMs) {
    if (activeRequests) activeRequests->FadeTimeRequest = fadeTimeMs;
}

void FW_CALL HostSelectProgram(int32_t index, uint8_t absolute) {
    if (!activeRequests) return;
    // Steps do not add up: two calls with a step of 1 before the request is carried out still
    // leave a step of 1.
    activeRequests->ProgramSwitchRequest = true;
    activeRequests->ProgramSwitchValue = index;
    activeRequests->ProgramSwitchAbsolute = absolute != 0;
}

} // extern "C"

void FillHostCallbacks(TModuleRecord& rec) {
    rec.LoadDesktop = HostLoadDesktop;
    THostCallbacks* callbacks = rec.HostCallbacks;
    // A record without a callback table still gets LoadDesktop.
    if (!callbacks) return;
    callbacks->NextScene = HostNextScene;
    callbacks->NextProgram = HostNextProgram;
    callbacks->SetFadeTime = HostSetFadeTime;
    if (callbacks->SelectProgramSlot) *callbacks->SelectProgramSlot = HostSelectProgram;
    callbacks->Filled = 1;
}

} // namespace fw
