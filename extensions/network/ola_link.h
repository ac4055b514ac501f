// The OLA daemon as the sender thread reaches it: a connection through OLA's client library,
// made again after a failure, at most once a second, so a daemon that is not running or goes
// away costs the show nothing but the levels it does not get.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace fwnet {

constexpr const char* OlaUnreachable = "OLA daemon not reachable";
constexpr auto OlaRetryEvery = std::chrono::seconds(1);

// A write to a daemon that went away raises SIGPIPE in the thread that wrote: blocked there, it
// only makes the write fail, and the show goes on. Call on the thread that talks to the daemon.
void KeepSigPipeFromThisThread();
// Takes a SIGPIPE the last write left pending, so it never reaches the process later.
void DropPendingSigPipe();

class OlaLink {
public:
    explicit OlaLink(uint16_t serverPort);
    ~OlaLink();
    OlaLink(const OlaLink&) = delete;
    OlaLink& operator=(const OlaLink&) = delete;

    // Sends length levels (1..512) to an OLA universe: false, with the reason in error, when
    // they did not go. Only one thread may call it.
    bool Send(unsigned universe, const uint8_t* data, int length, uint8_t priority, std::string& error);

private:
    bool Connect(std::string& error);

    struct Client;
    std::unique_ptr<Client> client_;
    uint16_t port_;
    std::chrono::steady_clock::time_point lastTry_{};
    bool tried_ = false;
};

} // namespace fwnet
