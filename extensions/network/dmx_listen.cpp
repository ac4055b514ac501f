// The listening side of Art-Net and sACN in.
//
// One socket per port, bound to every interface so that broadcasts reach it; an instance that
// listens on one address takes only what arrived for that address (IP_PKTINFO). The thread reads
// every waiting datagram, refuses and counts the malformed ones, merges the data packets of each
// universe an instance asked for and publishes the merge to those instances. The mutex guards
// the listeners, their universes and their users; the pass never takes it.
#include "dmx_feed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace fwnet {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t LargestDatagram = 2048; // anything longer is no DMX packet: cut and refused
constexpr int MaxSendersPerUniverse = 64; // a flood of made-up senders costs no more than this
constexpr auto ExpireEvery = std::chrono::milliseconds(250);

// One universe as heard at one address.
struct Heard {
    uint16_t number = 0;
    in_addr_t at = INADDR_ANY; // the arrival address taken, or every one
    DmxMerge merge;
    // Stays in place after the last sender goes, when it is published once more with the live flag
    // false.
    DmxFrame last{};
    uint64_t frames = 0;
    std::vector<InputInstance*> users;
};

// A packet whose arrival address is unknown has INADDR_ANY as arrival, so only a universe heard at
// every address takes it.
bool ArrivedAt(in_addr_t listen, in_addr_t arrival) { return listen == INADDR_ANY || listen == arrival; }

} // namespace

// Open fills in the descriptors and starts the thread; Close ends both. The thread works on a raw
// pointer to this object, so it must stay at its address until Close has joined the thread.
struct Listener {
    Protocol protocol;
    uint16_t port;
    int socket = -1;
    int wake = -1;
    std::thread thread;
    // Held by pointer so that each Heard stays where it is when the vector grows.
    std::vector<std::unique_ptr<Heard>> heard;
    // Atomic because ReadWaiting and Take count without holding the mutex.
    std::atomic<uint64_t> malformed{0};
    Clock::time_point lastExpire{};
};

namespace {

class Listeners : public ListenerSet<Listeners> {
    friend ListenerSet<Listeners>; // closes the listeners

public:
    ~Listeners() override { Stop(); }

    // Subscribes the instance to its universe; the error text when no socket can listen.
    std::string Join(InputInstance* instance) override {
        // Held to the end: a thread started by Open may receive packets at once, but it waits for
        // this lock before it walks heard, which is still being filled here.
        std::lock_guard lock(mutex_);
        const InputSettings& s = instance->settings;
        const uint16_t port = static_cast<uint16_t>(s.port ? s.port : instance->protocol == Protocol::ArtNet
                                                                           ? ArtNetPort
                                                                           : SacnPort);
        in_addr at{};
        if (!s.listen.empty() && inet_pton(AF_INET, s.listen.c_str(), &at) != 1)
            return "the listening address is no IPv4 address";
        Listener* l = Find(instance->protocol, port);
        if (!l) {
            std::string error;
            l = Open(instance->protocol, port, error);
            if (!l) return error;
        }
        const uint16_t number = InputUniverseNumber(instance->protocol, s);
        Heard* h = nullptr;
        // Both must match. Two instances on universe 1, one listening everywhere and one on a
        // single address, get separate merges because they may hear different senders.
        for (auto& each : l->heard)
            if (each->number == number && each->at == at.s_addr) h = each.get();
        if (!h) {
            l->heard.push_back(std::make_unique<Heard>());
            h = l->heard.back().get();
            h->number = number;
            h->at = at.s_addr;
            if (instance->protocol == Protocol::Sacn) JoinGroup(*l, number, at);
        }
        Subscribe(*h, instance, l);
        // A late joiner gets the current levels at once instead of waiting for the next packet.
        if (!h->merge.Empty()) PublishFrame(*instance, h->last, true);
        return {};
    }

    static void DescribeListener(const Listener& l, InputStatus& status) {
        status.malformed = l.malformed.load(std::memory_order_relaxed);
    }
    static void DescribeUniverse(const Heard& h, InputStatus& status) {
        status.frames = h.frames;
        for (const auto& s : h.merge.Sources()) status.senders.push_back({s.address, s.name, s.priority, s.rate});
    }

private:
    Listener* Find(Protocol protocol, uint16_t port) {
        for (auto& l : listeners_)
            if (l->protocol == protocol && l->port == port) return l.get();
        return nullptr;
    }

    Listener* Open(Protocol protocol, uint16_t port, std::string& error) {
        auto l = std::make_unique<Listener>();
        l->protocol = protocol;
        l->port = port;
        l->socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        l->wake = eventfd(0, EFD_CLOEXEC);
        const int on = 1;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        // Other programs of the rig may listen on the same port.
        if (l->socket < 0 || l->wake < 0 ||
            ::setsockopt(l->socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
            ::setsockopt(l->socket, IPPROTO_IP, IP_PKTINFO, &on, sizeof on) != 0 ||
            ::bind(l->socket, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
            error = "cannot listen on port " + std::to_string(port) + ": " + std::strerror(errno);
            if (l->socket >= 0) ::close(l->socket);
            if (l->wake >= 0) ::close(l->wake);
            return nullptr;
        }
        Listener* raw = l.get();
        // Moving the unique_ptr leaves the object where it is, so raw stays valid for the thread.
        listeners_.push_back(std::move(l));
        raw->thread = std::thread([this, raw] { Run(*raw); });
        return raw;
    }

    static void JoinGroup(Listener& l, uint16_t universe, in_addr at) {
        ip_mreq request{};
        // The group comes in host byte order: universe 257 gives 239.255.1.1. With no listening
        // address set, the system chooses the interface that joins.
        request.imr_multiaddr.s_addr = htonl(SacnMulticastGroup(universe));
        request.imr_interface = at;
        // Already a member (EADDRINUSE) is fine; without multicast the unicast packets still arrive.
        ::setsockopt(l.socket, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
    }

    // Call it without holding mutex_: the thread may be waiting for that lock in Take or Run, and
    // the join would then never return.
    static void Close(Listener& l) {
        const uint64_t one = 1;
        while (::write(l.wake, &one, sizeof one) < 0 && errno == EINTR) {
        }
        // Joined before the descriptors are closed, or the thread could poll or read a number that
        // the system has already given to something else.
        if (l.thread.joinable()) l.thread.join();
        ::close(l.socket);
        ::close(l.wake);
    }

    void Run(Listener& l) {
        std::vector<uint8_t> buffer(LargestDatagram);
        pollfd watch[2] = {{l.socket, POLLIN, 0}, {l.wake, POLLIN, 0}};
        for (;;) {
            // The timeout lets silent senders expire even when no packet arrives.
            const int ready = ::poll(watch, 2, static_cast<int>(ExpireEvery.count()));
            // An interrupted poll goes on to the expiry check; any other error ends the thread.
            if (ready < 0 && errno != EINTR) return;
            if (watch[1].revents) return;
            if (ready > 0 && (watch[0].revents & POLLIN)) ReadWaiting(l, buffer);
            const Clock::time_point now = Clock::now();
            // Poll returns early under traffic, so the clock and not the timeout decides when to
            // look for silent senders.
            if (now - l.lastExpire >= ExpireEvery) {
                l.lastExpire = now;
                std::lock_guard lock(mutex_);
                // Published only when expiry removed the last sender, so a universe that stays
                // silent is not published again at every check. While other senders remain, the
                // next packet from one of them publishes the new merge.
                for (auto& h : l.heard)
                    if (h->merge.Expire(now) && h->merge.Empty())
                        PublishFrame(h->users, h->last, false);
            }
        }
    }

    // Reads until recvmsg fails, which MSG_DONTWAIT makes it do at once when the queue is empty.
    // One buffer serves every datagram, so Take must be done with it before the next read
    // overwrites it.
    void ReadWaiting(Listener& l, std::vector<uint8_t>& buffer) {
        for (;;) {
            sockaddr_in from{};
            iovec part{buffer.data(), buffer.size()};
            alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
            msghdr message{};
            message.msg_name = &from;
            message.msg_namelen = sizeof from;
            message.msg_iov = &part;
            message.msg_iovlen = 1;
            message.msg_control = control;
            message.msg_controllen = sizeof control;
            const ssize_t n = ::recvmsg(l.socket, &message, MSG_DONTWAIT);
            if (n < 0) return;
            // A datagram of 2049 bytes or more lost its end in the buffer; it is counted and never
            // parsed.
            if (message.msg_flags & MSG_TRUNC) {
                l.malformed.fetch_add(1, std::memory_order_relaxed);
                continue;
            }
            // The loop takes ipi_spec_dst, the local address, so a broadcast or multicast packet
            // is matched by the interface address and not by its destination.
            in_addr_t arrival = INADDR_ANY;
            for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO)
                    arrival = reinterpret_cast<const in_pktinfo*>(CMSG_DATA(c))->ipi_spec_dst.s_addr;
            Take(l, buffer.data(), static_cast<size_t>(n), from, arrival);
        }
    }

    // Parses before taking the lock, so malformed packets and those without levels never hold up
    // the main thread.
    void Take(Listener& l, const uint8_t* packet, size_t size, const sockaddr_in& from, in_addr_t arrival) {
        ReceivedDmx dmx;
        const PacketKind kind = l.protocol == Protocol::ArtNet ? ReadArtNet(packet, size, dmx)
                                                                : ReadSacn(packet, size, dmx);
        if (kind == PacketKind::Malformed) l.malformed.fetch_add(1, std::memory_order_relaxed);
        if (kind != PacketKind::Dmx) return;
        const std::string address = AddressText(from);
        // An sACN sender is known by its CID, so it stays one source when its address changes.
        const std::string key = l.protocol == Protocol::Sacn ? CidText(dmx.cid) : address;
        const Clock::time_point now = Clock::now();
        std::lock_guard lock(mutex_);
        // Goes through the whole list, since one packet can feed both the entry for its arrival
        // address and the entry for every address.
        for (auto& h : l.heard) {
            if (h->number != dmx.universe || !ArrivedAt(h->at, arrival)) continue;
            // With 64 senders kept, a new one is passed over, while the known ones, found by their
            // key, still update.
            if (h->merge.Sources().size() >= MaxSendersPerUniverse &&
                std::none_of(h->merge.Sources().begin(), h->merge.Sources().end(),
                             [&](const DmxMerge::Source& s) { return s.key == key; }))
                continue;
            h->merge.Take(dmx, key, address, now);
            ++h->frames;
            // False when a terminating packet has just removed the last sender; last then keeps
            // the earlier levels.
            const bool live = !h->merge.Empty();
            if (live) h->last = h->merge.Merged();
            PublishFrame(h->users, h->last, live);
        }
    }
};

} // namespace

Feed& TheFeed() {
    static Listeners listeners;
    return listeners;
}

} // namespace fwnet
