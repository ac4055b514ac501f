#pragma once
// Module code is not trusted to behave: every call the host makes into a module is marked, so a
// watchdog and a crash handler can name it, and guarded, so an exception ends only that call.
// What went wrong is kept on the module: each kind of fault is reported once, then counted.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace fw {

class TDesktop;
class TModule;

// The module operations the host calls, as reports name them.
enum class TModuleCall : uint8_t { None, Create, Destroy, Action, Show, Hide, Open, Save, OpenScene, SaveScene, Keyboard, Sent, Pins };
const char* ModuleCallName(TModuleCall call);

// Tells kinds of fault apart: the type_info of an exception's type, or the address of a tag.
using TFaultKind = const void*;

struct TFault {
    TModuleCall Call = TModuleCall::None;
    TFaultKind Kind = nullptr;
    std::string Detail;  // part of what tells faults apart (a script's error text), else empty
    std::string Message; // as it was reported
    uint64_t Count = 1;
};

// The faults of one module, at most MostKinds different ones; further kinds are only counted.
class TFaultLog {
public:
    static constexpr size_t MostKinds = 8;

    bool Any() const { return !faults_.empty(); }
    const std::vector<TFault>& Faults() const { return faults_; }
    uint64_t Unlisted() const { return unlisted_; }
    // Counts the fault when it is known (or the list is full) and says so; false: it is new.
    bool Count(TModuleCall call, TFaultKind kind, std::string_view detail);
    void Add(TModuleCall call, TFaultKind kind, std::string_view detail, std::string message);
    void Clear();

private:
    std::vector<TFault> faults_;
    uint64_t unlisted_ = 0;
};

// How reports name a module: its title, its file when that differs, and the component it is in.
std::string ModuleLabel(const TModule& module);

// Reports a new fault of the module: on stderr (unless quiet) and to the window, on the module
// that shows, which for a module inside a component is the component. stop: the module's kind
// has stopped it until it is run again. Never throws.
void ReportFault(TModule& module, TModuleCall call, TFaultKind kind, std::string_view detail, const std::string& message,
                 bool stop, bool quiet = false);

// Inside a catch block around a module call: reports the exception, once per module, call and
// exception type, and counts the rest. Never throws.
void ReportCaughtException(TModule& module, TModuleCall call) noexcept;

// Writes the counts of faults that happened more than once, of every module on the desktop and
// inside its components; for the command-line tool at the end of a run.
void WriteFaultCounts(const TDesktop& desktop, std::ostream& out);

// The call the main thread is in now. Written only by the main thread, at every guarded call;
// read by the watchdog and the crash handler, which therefore need nothing of the heap. The
// pass makes one call per hop: the mark is kept to one word and a counter.
struct TCallMarker {
    // The module's address with the call in the top byte, which no address uses; 0: none.
    std::atomic<uint64_t> Current{0};
    // Moves at every entry: a call that does not return leaves it standing.
    std::atomic<uint32_t> Serial{0};
    // Set by the watchdog when the call of that module has run too long, for the module to
    // report once the call returns.
    std::atomic<TModule*> Overrun{nullptr};

    static uint64_t Pack(TModule* module, TModuleCall call) {
        return reinterpret_cast<uintptr_t>(module) | uint64_t{static_cast<uint8_t>(call)} << 56;
    }
    static TModule* ModuleOf(uint64_t word) {
        return reinterpret_cast<TModule*>(static_cast<uintptr_t>(word & ((uint64_t{1} << 56) - 1)));
    }
    static TModuleCall CallOf(uint64_t word) { return static_cast<TModuleCall>(word >> 56); }
    TModule* Module() const { return ModuleOf(Current.load(std::memory_order_relaxed)); }
    TModuleCall Call() const { return CallOf(Current.load(std::memory_order_relaxed)); }
};
extern constinit TCallMarker CurrentModuleCall;

void ReportOverrun(TModule& module, TModuleCall call) noexcept;

// Marks a call for its scope, and restores the call around it at the end (calls nest: a
// component's action calls the modules inside it).
class TCallScope {
public:
    TCallScope(TModule& module, TModuleCall call) noexcept
        : module_(module), call_(call), outer_(CurrentModuleCall.Current.load(std::memory_order_relaxed)) {
        CurrentModuleCall.Current.store(TCallMarker::Pack(&module, call), std::memory_order_relaxed);
        CurrentModuleCall.Serial.store(CurrentModuleCall.Serial.load(std::memory_order_relaxed) + 1,
                                       std::memory_order_release);
    }
    ~TCallScope() {
        if (CurrentModuleCall.Overrun.load(std::memory_order_relaxed) == &module_) [[unlikely]]
            ReportOverrun(module_, call_);
        CurrentModuleCall.Current.store(outer_, std::memory_order_relaxed);
    }
    TCallScope(const TCallScope&) = delete;
    TCallScope& operator=(const TCallScope&) = delete;

private:
    TModule& module_;
    TModuleCall call_;
    uint64_t outer_;
};

// Runs one module operation marked and guarded; an exception gives the fallback result.
template <typename Result, typename Operation>
Result GuardedCall(TModule& module, TModuleCall call, Result fallback, Operation&& operation) noexcept {
    TCallScope scope(module, call);
    try {
        return operation();
    } catch (...) {
        ReportCaughtException(module, call);
        return fallback;
    }
}

template <typename Operation> void GuardedCall(TModule& module, TModuleCall call, Operation&& operation) noexcept {
    TCallScope scope(module, call);
    try {
        operation();
    } catch (...) {
        ReportCaughtException(module, call);
    }
}

} // namespace fw
