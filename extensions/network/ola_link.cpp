/*
 * Carries DMX frames to the OLA daemon, connecting on demand. Send() goes through Connect() each
 * time: a non-null client_ means connected, and a failed send drops it, so that a later call
 * connects anew. tried_ and lastTry_ hold back attempts that come too soon. Signal masks belong to
 * a thread, so the thread that connects must also be the one that sends.
 */
#include "ola_link.h"

#include <pthread.h>
#include <signal.h>

#include <ola/DmxBuffer.h>
#include <ola/client/StreamingClient.h>

namespace fwnet {

struct OlaLink::Client {
    ola::client::StreamingClient streaming;
    explicit Client(const ola::client::StreamingClient::Options& options) : streaming(options) {}
};

namespace {

sigset_t PipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
}

} // namespace

void KeepSigPipeFromThisThread() {
    const sigset_t pipe = PipeSignal();
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

void DropPendingSigPipe() {
    const sigset_t pipe = PipeSignal();
    const timespec now{0, 0};
    // With a zero timeout this returns at once, and anything but SIGPIPE, such as -1 when none is
    // pending, ends the loop.
    while (sigtimedwait(&pipe, nullptr, &now) == SIGPIPE) {
    }
}

OlaLink::OlaLink(uint16_t serverPort) : port_(serverPort) {}
OlaLink::~OlaLink() = default;

bool OlaLink::Connect(std::string& error) {
    if (client_) return true;
    const auto now = std::chrono::steady_clock::now();
    // tried_ lets the first attempt through, whatever the clock reads against the zero lastTry_.
    if (tried_ && now - lastTry_ < OlaRetryEvery) {
        error = OlaUnreachable;
        return false;
    }
    tried_ = true;
    lastTry_ = now;
    KeepSigPipeFromThisThread();
    ola::client::StreamingClient::Options options;
    options.auto_start = false; // a show never starts a daemon of its own
    options.server_port = port_;
    auto client = std::make_unique<Client>(options);
    if (!client->streaming.Setup()) {
        error = OlaUnreachable;
        return false;
    }
    // Kept only after Setup() succeeded, so client_ never holds a failed connection.
    client_ = std::move(client);
    return true;
}

bool OlaLink::Send(unsigned universe, const uint8_t* data, int length, uint8_t priority, std::string& error) {
    if (!Connect(error)) return false;
    ola::DmxBuffer buffer(data, static_cast<unsigned>(length));
    ola::client::StreamingClient::SendArgs args;
    args.priority = priority;
    if (client_->streaming.SendDMX(universe, buffer, args)) return true;
    DropPendingSigPipe();
    client_.reset();
    lastTry_ = std::chrono::steady_clock::now();
    error = OlaUnreachable;
    return false;
}

} // namespace fwnet
