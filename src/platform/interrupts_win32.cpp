#include "platform/interrupts.h"

#include <windows.h>

#include <atomic>
#include <csignal>

namespace fw {

struct TInterruptTaker::Impl {
    std::function<void(int)> onRequest;
    std::atomic<bool> taken{false};
};

namespace {

// The console calls its handlers without a context, each event on a thread of its own.
std::atomic<TInterruptTaker::Impl*> taker{nullptr};

BOOL WINAPI OnConsoleEvent(DWORD event) {
    TInterruptTaker::Impl* impl = taker.load();
    if (!impl) return FALSE;
    if (!impl->taken.exchange(true)) impl->onRequest(event == CTRL_C_EVENT ? SIGINT : SIGTERM);
    return TRUE;
}

} // namespace

TInterruptTaker::TInterruptTaker(std::function<void(int signal)> onRequest) : impl_(std::make_unique<Impl>()) {
    impl_->onRequest = std::move(onRequest);
    taker = impl_.get();
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TInterruptTaker::~TInterruptTaker() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    taker = nullptr;
}

// A window on Windows hears of the end through its own messages.
void CatchTerminateRequests() {}
int TerminateDescriptor() { return -1; }
void TakeTerminateRequest() {}

} // namespace fw
