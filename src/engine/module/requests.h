#pragma once
// What modules ask of the host during a processing pass. The callbacks only record a request;
// the tick and the load timer carry it out after the pass.

#include <cstdint>
#include <string>

#include <flarewave/module.h>

namespace fw {

// Touched on the main thread only.
struct THostRequests {
    std::string PendingDesktopFile;     // desktop to open after the pass
    bool SceneAdvanceRequest = false;   // advance to the next scene after the pass
    bool ProgramSwitchRequest = false;  // a program switch is pending
    int32_t ProgramSwitchValue = 1;     // program index or step
    bool ProgramSwitchAbsolute = false; // the value is an index, else a step from the current one
    int32_t FadeTimeRequest = -1;       // asked for during the current pass; -1 = none
    int32_t RequestedFadeTime = -1;     // asked for during the last pass, used by scene recalls
};

// Module callbacks carry no context, so the state they write is reachable globally.
// Null: the callbacks do nothing.
void SetActiveRequests(THostRequests* requests);
THostRequests* ActiveRequests();

extern "C" {
void FW_CALL HostLoadDesktop(const char* fileName);
void FW_CALL HostNextScene(void);
void FW_CALL HostNextProgram(void);
void FW_CALL HostSetFadeTime(int32_t fadeTimeMs);
void FW_CALL HostSelectProgram(int32_t index, uint8_t absolute);
}

// Right after create: writes LoadDesktop, fills the module's THostCallbacks if it has one, and
// writes HostSelectProgram into the module's SelectProgramSlot cell if it has one.
void FillHostCallbacks(TModuleRecord& rec);

} // namespace fw
