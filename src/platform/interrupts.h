#pragma once
// Requests to end from outside: SIGINT and SIGTERM (Windows: the console's Ctrl+C, Ctrl+Break
// and close events).

#include <functional>
#include <memory>

namespace fw {

// Takes the first request on a thread of its own and hands its signal number to onRequest
// there; no other thread sees one. Make it before any other thread starts, so that they all
// leave the requests to it. Ends its thread when destroyed.
class TInterruptTaker {
public:
    explicit TInterruptTaker(std::function<void(int signal)> onRequest);
    ~TInterruptTaker();
    TInterruptTaker(const TInterruptTaker&) = delete;
    TInterruptTaker& operator=(const TInterruptTaker&) = delete;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// For an event loop that watches descriptors: from now on SIGTERM and SIGINT make a byte
// readable at TerminateDescriptor(), which TakeTerminateRequest() reads. Where there is no such
// descriptor (Windows) the descriptor is -1.
void CatchTerminateRequests();
int TerminateDescriptor();
void TakeTerminateRequest();

} // namespace fw
