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

// Derived adds Join, Status and Close(L&); L is the feed's Listener, whose heard universes each
// list their users.
template <typename Derived, typename L = Listener> class ListenerSet : public Feed {
public:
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
    std::mutex mutex_;
    std::vector<std::unique_ptr<L>> listeners_;
};

} // namespace fwnet
