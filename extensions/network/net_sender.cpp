// The frames that the instances of one library share, and the one thread that sends them.
//
// The pass only stores levels into a frame's atomics and counts the change; the sender wakes at
// the rate of each live frame, sends the frame when its count moved (at most at the rate) or
// when a second went by without a packet, and reports socket errors once per spell. The mutex
// guards the list of frames and their users; the pass never takes it.
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "net_core.h"
#ifdef NET_OLA
#include "ola_link.h"
#endif

namespace fwnet {

using Clock = std::chrono::steady_clock;

struct Universe {
    // Fixed while the frame exists: what makes two instances share it.
    Protocol protocol;
    sockaddr_in to;
    uint16_t number; // sACN universe, or the Art-Net port address

    // Written by the pass, read by the sender.
    std::array<std::atomic<uint8_t>, UniverseSize> levels{};
    std::atomic<uint32_t> changes{0};
    std::atomic<bool> live{false}; // nothing is sent before the first pass wrote into the frame

    // Under the registry's mutex.
    std::vector<Instance*> users;
    int length = 2;       // Art-Net: the channels up to the highest one ever in use, made even
    uint8_t priority = 0; // the highest of the users'
    int rate = DefaultRate; // the highest of the users'
    std::string error;    // the last send's failure, empty when it went out

    // The sender's own.
    uint32_t sentChanges = 0;
    Clock::time_point lastSent{};
    uint8_t sequence = 0;
    bool everSent = false;
};

namespace {

constexpr const char* SourceName = "Flarewave";


bool SameTarget(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

uint16_t UniverseNumber(Protocol protocol, const Settings& s) {
    if (protocol != Protocol::ArtNet) return static_cast<uint16_t>(s.universe);
    return static_cast<uint16_t>(s.net << 8 | s.subnet << 4 | s.universe);
}

std::string UniverseName(const Universe& u) {
    if (u.protocol != Protocol::ArtNet) return std::to_string(u.number);
    return std::to_string(u.number >> 8) + ":" + std::to_string((u.number >> 4) & 15) + ":" +
           std::to_string(u.number & 15);
}

// The frame as users read its name; a destination other than the protocol's usual one for the
// universe is part of it, since frames to two places are two frames.
std::string FrameName(const Universe& u) {
    Settings usual = DefaultSettings(u.protocol);
    usual.universe = u.number; // sACN's multicast group; Art-Net broadcasts whatever it is
    sockaddr_in to{};
    ResolveTarget(u.protocol, usual, to);
    std::string name = std::string(ProtocolName(u.protocol)) + " " + UniverseName(u);
    if (!SameTarget(to, u.to)) name += " to " + AddressText(u.to);
    return name;
}

class Registry {
public:
    ~Registry() { Stop(); }

    Universe* Join(Instance* instance, Protocol protocol, const sockaddr_in& to, uint16_t number) {
        std::lock_guard lock(mutex_);
        Universe* u = nullptr;
        for (auto& each : universes_)
            if (each->protocol == protocol && each->number == number && SameTarget(each->to, to)) u = each.get();
        if (!u) {
            universes_.push_back(std::make_unique<Universe>());
            u = universes_.back().get();
            u->protocol = protocol;
            u->to = to;
            u->number = number;
        }
        u->users.push_back(instance);
        Recount(*u);
        StartLocked();
        return u;
    }

    // moving: the instance goes to another universe or target, so what it drove here goes dark;
    // otherwise (the module is deleted, the show ends) the lamps stay where it left them.
    void Leave(Instance* instance, Universe* u, bool moving) {
        std::lock_guard lock(mutex_);
        std::erase(u->users, instance);
        if (u->users.empty()) {
            if (moving) Darken(*u, instance->settings);
            // The last levels still go out, so a show that ends leaves the lamps where it left them.
            const uint32_t changes = u->changes.load(std::memory_order_acquire);
            if (u->live.load(std::memory_order_acquire) && changes != u->sentChanges) Send(*u, changes);
            // sACN receivers are told that the stream ends, rather than waiting for it to time out.
            if (u->protocol == Protocol::Sacn && u->everSent)
                for (int i = 0; i < 3; ++i) Send(*u, changes, SacnTerminated);
            std::erase_if(universes_, [u](const std::unique_ptr<Universe>& each) { return each.get() == u; });
        } else {
            Darken(*u, instance->settings);
            Recount(*u);
        }
    }

    void Count(int delta) {
        std::unique_lock lock(mutex_);
        instances_ += delta;
        // The last instance is gone: the thread ends before the library may be unloaded.
        if (instances_ == 0) StopLocked(lock);
    }

    void Stop() {
        std::unique_lock lock(mutex_);
        StopLocked(lock);
    }

    // Every frame goes out again with the new master.
    void SetMaster(int32_t level, bool blackout) {
        std::lock_guard lock(mutex_);
        master_.store(level, std::memory_order_relaxed);
        blackout_.store(blackout ? 1 : 0, std::memory_order_relaxed);
        for (auto& u : universes_) u->changes.store(u->changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    std::string Error(const Universe* u) {
        std::lock_guard lock(mutex_);
        return u->error;
    }

    // The frame's levels as they go out: the master applied. Reads only atomics.
    void Outgoing(const Universe& u, uint8_t* data) const {
        const int32_t master = master_.load(std::memory_order_relaxed);
        const uint8_t blackout = blackout_.load(std::memory_order_relaxed);
        for (size_t c = 0; c < UniverseSize; ++c)
            data[c] = fw_master_level(u.levels[c].load(std::memory_order_relaxed), master, blackout);
    }

    // The runs that the frame's other users feed.
    std::vector<ChannelRun> OtherRuns(const Instance* instance) {
        std::vector<ChannelRun> runs;
        if (!instance->universe) return runs;
        std::lock_guard lock(mutex_);
        for (const Instance* user : instance->universe->users)
            if (user != instance) runs.push_back({user->settings.first, user->settings.channels});
        return runs;
    }

private:
    // The channels of a run go dark, but for those another user of the frame drives too.
    static void Darken(Universe& u, const Settings& s) {
        for (int c = s.first - 1; c < s.first - 1 + s.channels; ++c) {
            bool shared = std::any_of(u.users.begin(), u.users.end(), [c](const Instance* other) {
                return c >= other->settings.first - 1 && c < other->settings.first - 1 + other->settings.channels;
            });
            if (!shared) u.levels[static_cast<size_t>(c)].store(0, std::memory_order_relaxed);
        }
        u.changes.store(u.changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

    static void Recount(Universe& u) {
        int highest = 0;
        uint8_t priority = 0;
        int rate = 1;
        for (const Instance* user : u.users) {
            highest = std::max(highest, user->settings.first - 1 + user->settings.channels);
            priority = std::max(priority, static_cast<uint8_t>(user->settings.priority));
            rate = std::max(rate, user->settings.rate);
        }
        // Never shorter: channels a module left must reach the node as 0, not drop out of the packet.
        u.length = std::max(u.length, highest);
        u.priority = priority;
        u.rate = rate;
    }

    void StartLocked() {
        if (thread_.joinable()) return;
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    }

    void StopLocked(std::unique_lock<std::mutex>& lock) {
        if (!thread_.joinable()) return;
        stop_ = true;
        wake_.notify_all();
        std::thread thread = std::move(thread_);
        lock.unlock();
        thread.join();
        lock.lock();
        if (socket_ != fwsys::NoSocket) fwsys::CloseSocket(socket_);
        socket_ = fwsys::NoSocket;
    }

    void Run() {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            const Clock::time_point now = Clock::now();
            Clock::time_point next = now + std::chrono::milliseconds(KeepAliveMs);
            for (auto& each : universes_) {
                Universe& u = *each;
                const auto interval = std::chrono::microseconds(1000000 / u.rate);
                if (!u.live.load(std::memory_order_acquire)) {
                    next = std::min(next, now + interval); // until the first levels arrive
                    continue;
                }
                const uint32_t changes = u.changes.load(std::memory_order_acquire);
                const bool changed = changes != u.sentChanges || !u.everSent;
                const bool due = now >= u.lastSent + interval;
                const bool quiet = now >= u.lastSent + std::chrono::milliseconds(KeepAliveMs);
                if ((changed && due) || quiet) {
                    Send(u, changes);
                    u.lastSent = now;
                }
                // Changes are looked for at the frame's rate.
                next = std::min(next, std::max(u.lastSent + interval, now + std::chrono::milliseconds(1)));
            }
            wake_.wait_until(lock, next, [this] { return stop_; });
        }
    }

    bool OpenSocket(std::string& error) {
        if (socket_ != fwsys::NoSocket) return true;
        socket_ = fwsys::OpenUdp();
        if (socket_ == fwsys::NoSocket) {
            error = "cannot open a socket: " + fwsys::LastSocketError().text;
            return false;
        }
        return true;
    }

    void Send(Universe& u, uint32_t changes, uint8_t options = 0) {
        u.sentChanges = changes;
        u.everSent = true;
        uint8_t data[UniverseSize];
        Outgoing(u, data);
        std::string error;
        const bool sent = u.protocol == Protocol::Ola ? SendToOla(u, data, error) : SendPacket(u, data, options, error);
        if (!sent) {
            Report(u, error);
        } else if (!u.error.empty()) {
            std::fprintf(stderr, "%s: universe %s to %s: sending again\n", ProtocolName(u.protocol),
                         UniverseName(u).c_str(), AddressText(u.to).c_str());
            u.error.clear();
        }
    }

    bool SendPacket(Universe& u, const uint8_t* data, uint8_t options, std::string& error) {
        if (!OpenSocket(error)) return false;
        size_t size = 0;
        if (u.protocol == Protocol::ArtNet) {
            u.sequence = NextSequence(u.protocol, u.sequence);
            size = BuildArtDmx(packet_, u.number, u.sequence, data, u.length);
        } else {
            if (!cidLoaded_) {
                cid_ = LoadOrMakeCid();
                cidLoaded_ = true;
            }
            size = BuildSacn(packet_, cid_, SourceName, u.priority, u.number, u.sequence, data, options);
            u.sequence = NextSequence(u.protocol, u.sequence);
        }
        if (fwsys::SendTo(socket_, packet_, size, u.to)) return true;
        const fwsys::SocketError failed = fwsys::LastSocketError();
        error = failed.text;
        // A socket that lost its interface is made anew on the next try.
        if (failed.lost) {
            fwsys::CloseSocket(socket_);
            socket_ = fwsys::NoSocket;
        }
        return false;
    }

#ifdef NET_OLA
    // One connection to each daemon port in use, made on this thread.
    bool SendToOla(Universe& u, const uint8_t* data, std::string& error) {
        const uint16_t port = ntohs(u.to.sin_port);
        auto link = std::find_if(ola_.begin(), ola_.end(), [port](const auto& each) { return each.first == port; });
        if (link == ola_.end()) link = ola_.insert(ola_.end(), {port, std::make_unique<OlaLink>(port)});
        return link->second->Send(u.number, data, u.length, u.priority, error);
    }
    std::vector<std::pair<uint16_t, std::unique_ptr<OlaLink>>> ola_;
#else
    static bool SendToOla(Universe&, const uint8_t*, std::string& error) {
        error = "this library does not speak to OLA";
        return false;
    }
#endif

    // Once per spell of failures: the next one is told only after a packet went out again.
    void Report(Universe& u, const std::string& why) {
        if (!u.error.empty()) return;
        u.error = why;
        std::fprintf(stderr, "%s: universe %s to %s: %s (retrying)\n", ProtocolName(u.protocol),
                     UniverseName(u).c_str(), AddressText(u.to).c_str(), why.c_str());
    }

    std::mutex mutex_;
    std::atomic<int32_t> master_{FW_MASTER_FULL};
    std::atomic<uint8_t> blackout_{0};
    std::condition_variable wake_;
    std::thread thread_;
    bool stop_ = false;
    std::vector<std::unique_ptr<Universe>> universes_;
    int instances_ = 0;
    fwsys::Socket socket_ = fwsys::NoSocket;
    Cid cid_{};
    bool cidLoaded_ = false;
    uint8_t packet_[MaxPacketSize];
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

void Join(Instance* instance) {
    sockaddr_in to{};
    if (!ResolveTarget(instance->protocol, instance->settings, to)) return;
    instance->universe = TheRegistry().Join(instance, instance->protocol, to,
                                            UniverseNumber(instance->protocol, instance->settings));
}

void Leave(Instance* instance, bool moving) {
    if (instance->universe) TheRegistry().Leave(instance, instance->universe, moving);
    instance->universe = nullptr;
}

} // namespace

Instance* CreateInstance(Protocol protocol) {
    auto* instance = new Instance;
    instance->protocol = protocol;
    instance->settings = DefaultSettings(protocol);
    TheRegistry().Count(+1);
    Join(instance);
    return instance;
}

void DestroyInstance(Instance* instance) {
    Leave(instance, false);
    TheRegistry().Count(-1);
    delete instance;
}

void ApplySettings(Instance* instance, const Settings& settings) {
    if (settings == instance->settings && instance->universe) return;
    Leave(instance, true);
    instance->settings = settings;
    Join(instance);
}

void WriteInput(Instance* instance, int input, const FwValue* values) {
    Universe* u = instance->universe;
    if (!u || input < 1 || input > instance->settings.channels) return;
    const int channel = instance->settings.first - 1 + input - 1;
    if (channel >= UniverseSize) return;
    const uint8_t level = ChannelLevel(values);
    std::atomic<uint8_t>& slot = u->levels[static_cast<size_t>(channel)];
    if (slot.load(std::memory_order_relaxed) != level) {
        slot.store(level, std::memory_order_relaxed);
        // Only the main thread writes the count, so it needs no locked add.
        u->changes.store(u->changes.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    if (!u->live.load(std::memory_order_relaxed)) u->live.store(true, std::memory_order_release);
}

void StopSender() { TheRegistry().Stop(); }

void SetMaster(int32_t level, bool blackout) { TheRegistry().SetMaster(level, blackout); }

bool Sent(const Instance* instance, std::string& universe, uint8_t* levels) {
    if (!instance->universe) return false;
    universe = FrameName(*instance->universe);
    TheRegistry().Outgoing(*instance->universe, levels);
    return true;
}

std::vector<ChannelRun> OtherRuns(const Instance* instance) { return TheRegistry().OtherRuns(instance); }

std::string DestinationText(const Instance* instance) {
    const Settings& s = instance->settings;
    sockaddr_in to{};
    if (!ResolveTarget(instance->protocol, s, to)) return "No valid target address";
    const int last = s.first + s.channels - 1;
    return std::string(ProtocolName(instance->protocol)) + " universe " + UniverseText(instance->protocol, s) +
           ", channels " + std::to_string(s.first) + "-" + std::to_string(last) + ", to " + AddressText(to);
}

std::string StatusText(const Instance* instance) {
    if (!instance->universe) return "Not sending";
    if (!instance->universe->live.load(std::memory_order_acquire)) return "Waiting for the first levels";
    std::string error = TheRegistry().Error(instance->universe);
    if (error.empty()) return "Sending";
    return instance->protocol == Protocol::Ola ? error + ", retrying" : "Cannot send: " + error + " (retrying)";
}

} // namespace fwnet
