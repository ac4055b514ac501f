#pragma once
// The network plug-ins loaded as the host loads them, and a UDP socket of the test on the
// loopback interface that they send to; on POSIX sockets or Winsock (fw_system.h).

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/select.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <flarewave/module.h>

#include "net_core.h"
#include "platform/dynlib.h"

namespace fwnet_test {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The exports of one plug-in, loaded as the host loads it.
class Plugin {
public:
    explicit Plugin(const std::string& file)
        : library_(fw::DynamicLibrary::Open(std::string(FW_NET_MODULE_DIR) + "/" + file, &error)) {
        if (!library_) return;
        create = library_->Function<FwCreateFn>("create");
        destroy = library_->Function<FwDestroyFn>("destroy");
        action = library_->Function<FwActionFn>("action");
        open = library_->Function<FwOpenFn>("open");
        save = library_->Function<FwSaveFn>("save");
        init = library_->Function<FwInitFn>("init");
        finish = library_->Function<FwFinishFn>("finish");
        master = library_->Function<FwMasterFn>("master");
    }
    bool Loaded() const { return library_ && create && destroy && action && open && save && init; }

    std::string Save(TModuleRecord* rec) {
        std::vector<char> buffer(FW_BUFFER_SIZE);
        int32_t n = save(rec, buffer.data(), FW_BUFFER_SIZE);
        return std::string(buffer.data(), static_cast<size_t>(n));
    }
    // One arrival at an input, with every sample at value.
    void Send(TModuleRecord* rec, int input, FwValue value) {
        std::vector<FwValue> values(FW_VALUE_COUNT, value);
        action(rec, input, 0, "", "", values.data());
    }

    std::string error; // why it did not load
    FwCreateFn create = nullptr;
    FwDestroyFn destroy = nullptr;
    FwActionFn action = nullptr;
    FwOpenFn open = nullptr;
    FwSaveFn save = nullptr;
    FwInitFn init = nullptr;
    FwFinishFn finish = nullptr;
    FwMasterFn master = nullptr;

private:
    std::unique_ptr<fw::DynamicLibrary> library_;
};

// A UDP socket on 127.0.0.1, on a port the system picks, that the modules are told to send to.
class Receiver {
public:
    // anyAddress: bound to every address, for an interface that has none yet.
    explicit Receiver(bool anyAddress = false) : socket_(fwsys::OpenUdp()) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        socklen_t size = sizeof at;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&at), &size);
        port_ = ntohs(at.sin_port);
    }
    ~Receiver() { fwsys::CloseSocket(socket_); }
    std::string Target() const { return "127.0.0.1:" + std::to_string(port_); }

    // The next packet within the time, or none.
    std::optional<std::vector<uint8_t>> Next(std::chrono::milliseconds within) {
        std::vector<uint8_t> packet(2048);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        const long ms = static_cast<long>(within.count());
        timeval wait{ms / 1000, static_cast<decltype(timeval::tv_usec)>(ms % 1000 * 1000)};
        if (select(static_cast<int>(socket_) + 1, &readable, nullptr, nullptr, &wait) <= 0) return std::nullopt;
        const auto n = recv(socket_, reinterpret_cast<char*>(packet.data()), static_cast<int>(packet.size()), 0);
        if (n < 0) return std::nullopt;
        packet.resize(static_cast<size_t>(n));
        return packet;
    }
    // Packets until one satisfies the test, at most for the time.
    std::optional<std::vector<uint8_t>> Until(const std::function<bool(const std::vector<uint8_t>&)>& test,
                                              std::chrono::milliseconds within = 3000ms) {
        const auto end = Clock::now() + within;
        while (Clock::now() < end) {
            auto packet = Next(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()) + 1ms);
            if (packet && test(*packet)) return packet;
        }
        return std::nullopt;
    }
    void Drain() {
        while (Next(1ms)) {}
    }

private:
    fwsys::Socket socket_;
    uint16_t port_ = 0;
};

inline uint16_t Get16(const std::vector<uint8_t>& p, size_t at) { return static_cast<uint16_t>(p[at] << 8 | p[at + 1]); }

// The channel (from 1) of an ArtDmx packet, 0 past its length.
inline int ArtChannel(const std::vector<uint8_t>& p, int channel) {
    int length = Get16(p, 16);
    return channel <= length ? p[static_cast<size_t>(17 + channel)] : 0;
}
inline int SacnChannel(const std::vector<uint8_t>& p, int channel) { return p[static_cast<size_t>(125 + channel)]; }

} // namespace fwnet_test
