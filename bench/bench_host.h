#pragma once
// What the benchmarks of the pass share: a count of heap allocations (of the process and of each
// thread), so a case can show that the pass allocates nothing, and the catalog of the
// benchmark's program folder, read once.
// Include it in one source file of a benchmark program: it replaces operator new and delete.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/catalog.h"

namespace fwbench {
inline std::atomic<uint64_t> allocations{0};
// The same on this thread alone: where plug-ins run threads of their own, the pass's count.
inline thread_local uint64_t threadAllocations = 0;
}

// Out of line: inlined, the compiler pairs new with free() and warns of a mismatch.
[[gnu::noinline]] void* operator new(std::size_t size) {
    fwbench::allocations.fetch_add(1, std::memory_order_relaxed);
    ++fwbench::threadAllocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace fwbench {

// The catalog of folder (with its trailing slash), discovered at the first call.
inline const fw::TCatalog& CatalogOf(const char* folder) {
    static const std::unique_ptr<fw::TCatalog> catalog = [folder] {
        auto c = std::make_unique<fw::TCatalog>(folder);
        c->Discover();
        return c;
    }();
    return *catalog;
}

} // namespace fwbench
