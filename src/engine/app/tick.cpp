#include "engine/app/tick.h"

#include <filesystem>

#include "platform/files.h"

namespace fw {

TTickService::TTickService(Pass pass, std::function<int()> interval, ILoadTimer& loadTimer,
                           DesktopOpener openDesktop)
    : pass_(std::move(pass)), interval_(std::move(interval)), loadTimer_(loadTimer),
      openDesktop_(std::move(openDesktop)) {
    SetActiveRequests(&requests_);
}

TTickService::~TTickService() {
    if (ActiveRequests() == &requests_) SetActiveRequests(nullptr);
}

void TTickService::ProcessTick() {
    THostRequests& r = requests_;
    r.FadeTimeRequest = -1;
    if (pass_) pass_();
    if (scenes_ && scenes_->AdvanceDue()) r.SceneAdvanceRequest = true;
    if (r.SceneAdvanceRequest) {
        // A declined advance is dropped, not kept for the next tick.
        r.SceneAdvanceRequest = false;
        if (scenes_) scenes_->AdvanceScene();
    }
    if (r.ProgramSwitchRequest || !r.PendingDesktopFile.empty()) loadTimer_.Arm(interval_());
    // Last, so that an advance in this tick still recalls with the previous fade time.
    if (r.FadeTimeRequest != r.RequestedFadeTime) r.RequestedFadeTime = r.FadeTimeRequest;
}

void TTickService::LoadTimerFired() {
    THostRequests& r = requests_;
    if (r.ProgramSwitchRequest) {
        // The desktop stays pending: the next tick arms the timer again.
        r.ProgramSwitchRequest = false;
        if (!programs_ || programs_->SwitchingDisabled()) return;
        const int64_t count = programs_->ProgramCount();
        if (count <= 0) return;
        int64_t target = r.ProgramSwitchValue;
        if (!r.ProgramSwitchAbsolute) target += programs_->CurrentProgram();
        // The same as adding or subtracting the count as often as needed.
        target %= count;
        if (target < 0) target += count;
        programs_->OpenProgram(static_cast<int>(target));
        return;
    }

    std::string file = std::move(r.PendingDesktopFile);
    r.PendingDesktopFile.clear();
    if (file.empty()) return;
    if (std::filesystem::path(file).is_relative()) file = ExecutableFolder() + file;
    if (FileExists(file) && openDesktop_) openDesktop_(file);
}

} // namespace fw
