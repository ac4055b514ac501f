// The OLA side of DMX in: one connection to the daemon per RPC port, on a thread of its own that
// runs OLA's SelectServer. The thread registers the universes its instances ask for, takes the
// levels the daemon hands over and publishes them to those instances; a daemon that is not
// running or goes away is tried again once a second, while the show goes on. The mutex guards
// the listeners, their universes and their users; the pass never takes it, and no OLA call is
// made while it is held (a call that fails may run its callback at once).
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <ola/Callback.h>
#include <ola/DmxBuffer.h>
#include <ola/client/ClientWrapper.h>
#include <ola/client/OlaClient.h>
#include <ola/io/SelectServer.h>
#include <ola/network/IPV4Address.h>
#include <ola/network/SocketAddress.h>
#include <ola/network/TCPSocket.h>

#include "dmx_feed.h"
#include "ola_link.h"

namespace fwnet {
namespace {

// How often the thread takes changes of its universes, looks for the end, and tells its
// instances that the levels they hold are still live (the daemon sends only what changes).
constexpr unsigned RefreshMs = 50;

// OLA's client wrapper, for a daemon at a port of this computer (the library's own wrapper knows
// only the default port) that is never started by the show.
class PortClientWrapper : public ola::client::BaseClientWrapper {
public:
    explicit PortClientWrapper(uint16_t port) : port_(port) {}
    ola::client::OlaClient& Client() { return *client_; }

private:
    void CreateClient() override {
        if (!client_) client_ = std::make_unique<ola::client::OlaClient>(m_socket.get());
    }
    bool StartupClient() override {
        const bool ok = client_->Setup();
        client_->SetCloseHandler(
            ola::NewSingleCallback(static_cast<BaseClientWrapper*>(this), &BaseClientWrapper::SocketClosed));
        return ok;
    }
    void InitSocket() override {
        m_socket.reset(ola::network::TCPSocket::Connect(
            ola::network::IPV4SocketAddress(ola::network::IPV4Address::Loopback(), port_)));
        if (m_socket.get()) m_socket->SetNoDelay();
    }

    uint16_t port_;
    std::unique_ptr<ola::client::OlaClient> client_;
};

// One OLA universe and the instances that take it.
struct Heard {
    uint16_t number = 0;
    DmxFrame last{};
    bool any = false; // levels came since the connection was made
    uint64_t frames = 0;
    std::vector<InputInstance*> users;
};

void Ignore(const ola::client::Result&) {}

} // namespace

struct Listener {
    uint16_t port = 0;
    std::thread thread;
    std::condition_variable wake;
    std::vector<std::unique_ptr<Heard>> heard;
    bool stop = false;
    bool reachable = false;
    bool tried = false;
    std::vector<uint16_t> registered; // the thread's own: what the daemon was asked for
};

namespace {

class Daemons : public ListenerSet<Daemons> {
    friend ListenerSet<Daemons>; // closes the daemons' connections

public:
    ~Daemons() override { Stop(); }

    std::string Join(InputInstance* instance) override {
        std::lock_guard lock(mutex_);
        const auto port = static_cast<uint16_t>(instance->settings.rpcPort);
        Listener* l = Find(port);
        if (!l) l = Open(port);
        const uint16_t number = InputUniverseNumber(Protocol::Ola, instance->settings);
        auto at = std::find_if(l->heard.begin(), l->heard.end(), [number](const auto& h) { return h->number == number; });
        Heard* h = at != l->heard.end() ? at->get() : l->heard.emplace_back(std::make_unique<Heard>()).get();
        h->number = number;
        Subscribe(*h, instance, l);
        if (h->any) PublishFrame(*instance, h->last, l->reachable);
        return {};
    }

    static void DescribeListener(const Listener& l, InputStatus& status) {
        if (!l.reachable) status.error = l.tried ? std::string(OlaUnreachable) + ", retrying" : "Connecting to the OLA daemon";
    }
    static void DescribeUniverse(const Heard& h, InputStatus& status) { status.frames = h.frames; }

private:
    Listener* Find(uint16_t port) {
        for (auto& l : listeners_)
            if (l->port == port) return l.get();
        return nullptr;
    }

    Listener* Open(uint16_t port) {
        Listener* l = listeners_.emplace_back(std::make_unique<Listener>()).get();
        l->port = port;
        l->thread = std::thread([this, l] { Run(*l); });
        return l;
    }

    void Close(Listener& l) {
        {
            std::lock_guard lock(mutex_);
            l.stop = true;
        }
        l.wake.notify_all();
        l.thread.join();
    }

    // Connects, serves the connection until it ends, and waits a while before the next try.
    void Run(Listener& l) {
        KeepSigPipeFromThisThread();
        std::unique_lock lock(mutex_);
        while (!l.stop) {
            lock.unlock();
            Serve(l);
            DropPendingSigPipe();
            lock.lock();
            l.wake.wait_for(lock, OlaRetryEvery, [&l] { return l.stop; });
        }
    }

    void Serve(Listener& l) {
        PortClientWrapper wrapper(l.port);
        const bool up = wrapper.Setup();
        {
            std::lock_guard lock(mutex_);
            l.tried = true;
            l.reachable = up;
            if (!up || l.stop) return;
            for (auto& h : l.heard) h->any = false;
        }
        l.registered.clear();
        wrapper.Client().SetDMXCallback(ola::NewCallback(this, &Daemons::Levels, &l));
        ola::io::SelectServer& server = *wrapper.GetSelectServer();
        server.RegisterRepeatingTimeout(RefreshMs, ola::NewCallback(this, &Daemons::Refresh, &l, &wrapper));
        Refresh(&l, &wrapper);
        server.Run(); // until the daemon goes away or the listener stops
        std::lock_guard lock(mutex_);
        l.reachable = false;
        for (auto& h : l.heard)
            PublishFrame(h->users, h->last, false);
    }

    // On the thread: registers what the instances ask for, lets go of the rest, ends the loop
    // when told to stop.
    bool Refresh(Listener* l, PortClientWrapper* wrapper) {
        std::vector<uint16_t> wanted;
        {
            std::lock_guard lock(mutex_);
            if (l->stop) {
                wrapper->GetSelectServer()->Terminate();
                return false;
            }
            for (auto& h : l->heard) {
                wanted.push_back(h->number);
                if (h->any)
                    PublishFrame(h->users, h->last, true);
            }
        }
        ola::client::OlaClient& client = wrapper->Client();
        for (uint16_t number : wanted)
            if (std::find(l->registered.begin(), l->registered.end(), number) == l->registered.end()) {
                client.RegisterUniverse(number, ola::client::REGISTER, ola::NewSingleCallback(&Ignore));
                client.FetchDMX(number, ola::NewSingleCallback(this, &Daemons::Fetched, l));
            }
        for (uint16_t number : l->registered)
            if (std::find(wanted.begin(), wanted.end(), number) == wanted.end())
                client.RegisterUniverse(number, ola::client::UNREGISTER, ola::NewSingleCallback(&Ignore));
        l->registered = std::move(wanted);
        return true;
    }

    void Fetched(Listener* l, const ola::client::Result& result, const ola::client::DMXMetadata& metadata,
                 const ola::DmxBuffer& levels) {
        if (result.Success()) Levels(l, metadata, levels);
    }

    void Levels(Listener* l, const ola::client::DMXMetadata& metadata, const ola::DmxBuffer& levels) {
        std::lock_guard lock(mutex_);
        for (auto& h : l->heard) {
            if (h->number != metadata.universe) continue;
            h->last.fill(0);
            unsigned length = UniverseSize;
            levels.Get(h->last.data(), &length);
            h->any = true;
            ++h->frames;
            PublishFrame(h->users, h->last, true);
        }
    }
};

} // namespace

Feed& TheFeed() {
    static Daemons daemons; // one connection per RPC port
    return daemons;
}

} // namespace fwnet
