/*
 * Receives UDP datagrams on a thread and passes those from allowed senders to a handler, with
 * helpers that convert addresses between text, socket form and NetAddress. Bind comes first and
 * yields a socket; Start then moves it onto a descriptor of the caller's and launches the thread,
 * and Stop wakes and joins it through an eventfd. The handler runs on the listener's thread, so
 * its user data must stay valid until Stop returns.
 */
#include "osc_listener.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace fwdev {
namespace {

// One more than the largest length a UDP header can state, so recvfrom never cuts a datagram
// short.
constexpr size_t Largest = 65536; // a UDP datagram

NetAddress FromSocketAddress(const sockaddr* a) {
    NetAddress n;
    if (a->sa_family == AF_INET) {
        n.family = AF_INET;
        std::memcpy(n.bytes.data(), &reinterpret_cast<const sockaddr_in*>(a)->sin_addr, 4);
    } else if (a->sa_family == AF_INET6) {
        const auto* six = reinterpret_cast<const sockaddr_in6*>(a);
        if (IN6_IS_ADDR_V4MAPPED(&six->sin6_addr)) { // an IPv4 sender on a socket of both kinds
            n.family = AF_INET;
            std::memcpy(n.bytes.data(), six->sin6_addr.s6_addr + 12, 4);
        } else {
            n.family = AF_INET6;
            std::memcpy(n.bytes.data(), &six->sin6_addr, 16);
            n.scope = six->sin6_scope_id;
        }
    }
    return n;
}

in6_addr Six(const NetAddress& n) {
    in6_addr six;
    std::memcpy(&six, n.bytes.data(), sizeof six);
    return six;
}

// Returns the length that belongs to the family written, which bind and getnameinfo need. A family
// other than AF_INET is treated as IPv6.
socklen_t ToSocketAddress(const NetAddress& n, int port, sockaddr_storage& out) {
    std::memset(&out, 0, sizeof out);
    if (n.family == AF_INET) {
        auto* four = reinterpret_cast<sockaddr_in*>(&out);
        four->sin_family = AF_INET;
        four->sin_port = htons(static_cast<uint16_t>(port));
        std::memcpy(&four->sin_addr, n.bytes.data(), 4);
        return sizeof(sockaddr_in);
    }
    auto* six = reinterpret_cast<sockaddr_in6*>(&out);
    six->sin6_family = AF_INET6;
    six->sin6_port = htons(static_cast<uint16_t>(port));
    std::memcpy(&six->sin6_addr, n.bytes.data(), 16);
    six->sin6_scope_id = n.scope;
    return sizeof(sockaddr_in6);
}

// A bound UDP socket, or -errno.
int Bound(const NetAddress& at, int port, bool bothKinds) {
    int fd = socket(at.family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -errno;
    int no = 0;
    // Must come before bind; with the option off, the IPv6 socket takes IPv4 datagrams too,
    // whatever the system's default.
    if (bothKinds) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
    sockaddr_storage address;
    socklen_t size = ToSocketAddress(at, port, address);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        // Kept before close, which may overwrite errno.
        int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

NetAddress Any(int family) {
    NetAddress n;
    n.family = family; // all zeros: every interface
    return n;
}

int BoundWhere(ListenOn where, const NetAddress& one, int port) {
    switch (where) {
    case ListenOn::One: return Bound(one, port, false);
    case ListenOn::Local: return Bound(*ReadAddress("127.0.0.1"), port, false);
    case ListenOn::All: break;
    }
    // IPv6 and IPv4 on one socket; IPv4 alone where the machine has no IPv6.
    int fd = Bound(Any(AF_INET6), port, true);
    // Only a lack of IPv6 leads to the second try; a port in use, for example, is reported as it
    // is.
    if (fd == -EAFNOSUPPORT || fd == -EADDRNOTAVAIL) fd = Bound(Any(AF_INET), port, false);
    return fd;
}

} // namespace

std::optional<NetAddress> ReadAddress(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    // Accepts numeric addresses only, so a host name fails at once instead of causing a DNS
    // lookup.
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(std::string(text).c_str(), nullptr, &hints, &found) != 0 || !found) return std::nullopt;
    NetAddress n = FromSocketAddress(found->ai_addr);
    freeaddrinfo(found);
    if (n.family == 0) return std::nullopt;
    return n;
}

std::string AddressText(const NetAddress& address) {
    sockaddr_storage a;
    // Port 0 is a filler, since only the host part is turned into text.
    socklen_t size = ToSocketAddress(address, 0, a);
    char text[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&a), size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
        return "";
    return text;
}

bool IsLoopback(const NetAddress& address) {
    if (address.family == AF_INET) return address.bytes[0] == 127;
    const in6_addr six = Six(address);
    return address.family == AF_INET6 && IN6_IS_ADDR_LOOPBACK(&six);
}

std::vector<std::string> LocalAddresses() {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        // An interface may be listed without an address, so the pointer is tested before its
        // family is read.
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (i->ifa_addr->sa_family != AF_INET && i->ifa_addr->sa_family != AF_INET6) continue;
        NetAddress n = FromSocketAddress(i->ifa_addr);
        const in6_addr six = Six(n);
        if (n.family == AF_INET6 && IN6_IS_ADDR_LINKLOCAL(&six)) continue; // needs an interface name: not for a show
        std::string text = AddressText(n);
        if (!text.empty() && std::find(found.begin(), found.end(), text) == found.end()) found.push_back(text);
    }
    freeifaddrs(list);
    return found;
}

int UdpListener::Bind(int port, ListenOn where, const NetAddress& one) {
    // Releases a socket from an earlier Bind, or ends a running thread, before the new socket is
    // stored.
    Stop();
    int fd = BoundWhere(where, one, port);
    if (fd < 0) return -fd;
    socket_ = fd;
    return 0;
}

// Needs a successful Bind before it. Returns 0 or an errno value; on failure the bound socket is
// closed and the caller still owns the descriptor it passed in.
int UdpListener::Start(int into, std::vector<NetAddress> allowed, Handler handler, void* user) {
    wake_ = eventfd(0, EFD_CLOEXEC);
    // dup2 closes what the caller's descriptor referred to and makes it refer to the bound socket,
    // so the number the caller knows stays the same.
    if (wake_ < 0 || dup2(socket_, into) < 0) {
        int error = errno;
        if (wake_ >= 0) close(wake_);
        wake_ = -1;
        Stop();
        return error;
    }
    // The duplicate keeps the socket open, so the first descriptor can go; from here the caller's
    // descriptor is the one read.
    close(socket_);
    socket_ = into;
    allowed_ = std::move(allowed);
    handler_ = handler;
    user_ = user;
    refused_.store(0, std::memory_order_relaxed);
    // Started last, so the thread sees the fields set above; they are not changed again until it
    // is joined.
    thread_ = std::thread(&UdpListener::Run, this);
    return 0;
}

void UdpListener::Stop() {
    // Without a thread the socket is still this object's own and is closed here. Calling Stop
    // again is harmless, as socket_ is then -1.
    if (!thread_.joinable()) { // bound, perhaps, but not yet handed over
        if (socket_ >= 0) close(socket_);
        socket_ = -1;
        return;
    }
    uint64_t one = 1;
    // A signal may interrupt the write; without the retry the join below could wait forever.
    while (write(wake_, &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
    close(wake_);
    wake_ = -1;
    socket_ = -1; // the caller's to close
}

bool UdpListener::Allowed(const void* sender) const {
    if (allowed_.empty()) return true;
    NetAddress from = FromSocketAddress(static_cast<const sockaddr*>(sender));
    // The comparison is by host, so a sender may use any source port.
    return std::any_of(allowed_.begin(), allowed_.end(), [&](const NetAddress& a) { return a.SameHost(from); });
}

void UdpListener::Run() {
    std::vector<unsigned char> buffer(Largest);
    pollfd watch[2] = {{socket_, POLLIN, 0}, {wake_, POLLIN, 0}};
    for (;;) {
        if (poll(watch, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake-up is tested before the socket, and a descriptor that is no longer open ends
        // the thread rather than making poll return endlessly.
        if (watch[1].revents || (watch[0].revents & POLLNVAL)) return;
        for (;;) { // everything that is waiting, then back to poll
            sockaddr_storage from;
            socklen_t size = sizeof from;
            // MSG_DONTWAIT makes the call fail once nothing is waiting, which ends the inner loop.
            // An empty datagram gives 0 and is still handed on.
            ssize_t n = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 0) break;
            if (Allowed(&from)) handler_(user_, buffer.data(), static_cast<size_t>(n));
            else refused_.fetch_add(1, std::memory_order_relaxed);
        }
    }
}

} // namespace fwdev
