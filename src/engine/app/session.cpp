#include "engine/app/session.h"

#include "engine/core/settings.h"

namespace fw {

TSession::TSession(TFlarewaveSettings& settings, const std::string& programFolder, const TSessionPorts& ports)
    : settings_(settings), catalog_(programFolder), host_(settings, catalog_) {
    host_.Prompts = ports.Prompts;
    desktop_ = std::make_unique<TDesktop>(host_, ports.Desktop);
    auto interval = [this] { return settings_.Interval; };
    // A desktop a module asks for is opened as the text form, as the Open command does, once
    // the user let the unsaved work go.
    ticks_ = std::make_unique<TTickService>([this] { desktop_->Process(); }, interval, ports.LoadTimer,
                                            [this](const std::string& file) {
                                                if (document_->MayDiscard && !document_->MayDiscard()) return;
                                                document_->OpenDesktop(file);
                                            });
    clock_ = std::make_unique<TProcessingClock>(ports.Waker, [this] { ticks_->ProcessTick(); }, interval);
    host_.Clock = clock_.get();
    document_ = std::make_unique<TDocument>(*this);
    ticks_->SetSceneService(&document_->Scenes());
    ticks_->SetProgramService(&document_->Programs().Service());
    document_->Scenes().SetRequests(&ticks_->Requests());
}

TSession::~TSession() {
    clock_.reset(); // no tick may run into the parts below
    document_.reset();
    desktop_.reset();
}

void TSession::TellMaster() { catalog_.TellMaster(settings_.MasterLevel(), settings_.Blackout); }

} // namespace fw
