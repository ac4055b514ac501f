// What the two feeds of DMX in share: their listeners (one per socket, or per daemon) under one
// mutex, and how an instance leaves them. A listener that no instance uses any more is closed,
// its thread ended, outside the lock, since that thread takes the lock too.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "dmx_input.h"

namespace fwnet {

// Derived adds Join, Close(L&) and what its status tells of a listener and of a universe
// (DescribeListener, DescribeUniverse); L is the feed's Listener, whose heard universes each
// list their users.
template <typename Derived, typename L = Listener> class ListenerSet : public Feed {
public:
    InputStatus Status(const InputInstance* instance) override {
        std::lock_guard lock(mutex_);
        InputStatus status;
        const L* l = instance->listener;
        if (!l) return status;
        static_cast<Derived*>(this)->DescribeListener(*l, status);
        for (const auto& h : l->heard)
            if (std::find(h->users.begin(), h->users.end(), instance) != h->users.end())
                static_cast<Derived*>(this)->DescribeUniverse(*h, status);
        return status;
    }

    void Leave(InputInstance* instance) override {
        std::unique_lock lock(mutex_);
        L* l = instance->listener;
        if (!l) return;
        instance->listener = nullptr;
        for (auto& h : l->heard) std::erase(h->users, instance);
        std::erase_if(l->heard, [](const auto& h) { return h->users.empty(); });
        if (!l->heard.empty()) return;
        auto at = std::find_if(listeners_.begin(), listeners_.end(), [l](const auto& each) { return each.get() == l; });
        std::unique_ptr<L> gone = std::move(*at);
        listeners_.erase(at);
        lock.unlock();
        static_cast<Derived*>(this)->Close(*gone);
    }

    void Stop() override {
        std::vector<std::unique_ptr<L>> all;
        {
            std::lock_guard lock(mutex_);
            all.swap(listeners_);
        }
        for (auto& l : all) static_cast<Derived*>(this)->Close(*l);
    }

protected:
    // Join's end: the instance takes the universe h of listener l.
    template <typename H> static void Subscribe(H& h, InputInstance* instance, L* l) {
        h.users.push_back(instance);
        instance->listener = l;
    }

    std::mutex mutex_;
    std::vector<std::unique_ptr<L>> listeners_;
};

} // namespace fwnet
