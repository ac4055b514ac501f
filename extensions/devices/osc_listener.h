// The OSC input's UDP socket: bound where the user chose (every interface, this computer only,
// or one address of it) and read on a thread of its own, which hands each datagram from an
// allowed sender on. liblo binds every interface whatever it is asked, so the socket is made
// here; liblo only takes the datagrams apart. Kept apart from the module's exports: the socket
// headers would clash with the module's open().
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace fwdev {

// A numeric IPv4 or IPv6 address.
struct NetAddress {
    int family = 0; // AF_INET or AF_INET6
    std::array<unsigned char, 16> bytes{};
    uint32_t scope = 0; // the interface of an IPv6 link-local address
    bool SameHost(const NetAddress& other) const { return family == other.family && bytes == other.bytes; }
};

// A numeric address ("192.168.1.20", "::1", "fe80::1%eth0"); names are not looked up.
std::optional<NetAddress> ReadAddress(std::string_view text);
std::string AddressText(const NetAddress& address);
// 127.0.0.0/8 or ::1: reached from this computer only.
bool IsLoopback(const NetAddress& address);
// The addresses of this computer's interfaces that are up, for the user to choose from.
std::vector<std::string> LocalAddresses();

enum class ListenOn { All, Local, One };

class UdpListener {
public:
    using Handler = void (*)(void* user, void* data, size_t size);

    UdpListener() = default;
    ~UdpListener() { Stop(); }
    UdpListener(const UdpListener&) = delete;
    UdpListener& operator=(const UdpListener&) = delete;

    // Binds the port where asked: 0, or the errno of what failed.
    int Bind(int port, ListenOn where, const NetAddress& one);
    // Puts the bound socket in place of descriptor `into` (the caller's from then on, to close
    // after Stop) and reads it, ignoring senders not in `allowed` when it is not empty: 0, or
    // the errno of what failed.
    int Start(int into, std::vector<NetAddress> allowed, Handler handler, void* user);
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Datagrams from senders not on the list, since Start.
    uint32_t Refused() const { return refused_.load(std::memory_order_relaxed); }

private:
    void Run();
    bool Allowed(const void* sender) const;

    int socket_ = -1;
    int wake_ = -1; // an eventfd: Stop's word to the thread
    std::vector<NetAddress> allowed_;
    Handler handler_ = nullptr;
    void* user_ = nullptr;
    std::atomic<uint32_t> refused_{0};
    std::thread thread_;
};

} // namespace fwdev
