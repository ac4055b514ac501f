#include "platform/interrupts.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace fw {

struct TInterruptTaker::Impl {
    std::function<void(int)> onRequest;
    sigset_t signals{};
    std::atomic<bool> ending{false};
    std::thread taker;

    void Take() {
        int signal = 0;
        while (sigwait(&signals, &signal) != 0) {
        }
        if (!ending) onRequest(signal);
    }
};

TInterruptTaker::TInterruptTaker(std::function<void(int signal)> onRequest) : impl_(std::make_unique<Impl>()) {
    impl_->onRequest = std::move(onRequest);
    sigemptyset(&impl_->signals);
    sigaddset(&impl_->signals, SIGINT);
    sigaddset(&impl_->signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &impl_->signals, nullptr);
    impl_->taker = std::thread([impl = impl_.get()] { impl->Take(); });
}

TInterruptTaker::~TInterruptTaker() {
    // The taker waits for a signal: one of its own ends it.
    impl_->ending = true;
    pthread_kill(impl_->taker.native_handle(), SIGTERM);
    impl_->taker.join();
}

namespace {

int terminatePipe[2] = {-1, -1};

void OnTerminate(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(terminatePipe[1], &byte, 1);
}

} // namespace

void CatchTerminateRequests() {
    if (terminatePipe[0] >= 0 || pipe(terminatePipe) != 0) return;
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

int TerminateDescriptor() { return terminatePipe[0]; }

void TakeTerminateRequest() {
    char byte;
    [[maybe_unused]] ssize_t got = read(terminatePipe[0], &byte, 1);
}

} // namespace fw
