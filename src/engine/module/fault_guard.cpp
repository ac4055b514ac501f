/*
 * Turns what goes wrong inside a module call into one report followed by a silent count.
 * GuardedCall passes a caught exception to ReportCaughtException, and the end of a TCallScope
 * passes a late return to ReportOverrun. Both ask the module's TFaultLog first and go on to
 * ReportFault only when the fault is new. ReportFault logs it, stops the module if asked, and
 * marks the components around it.
 */
#include "engine/module/fault_guard.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <ostream>
#include <typeinfo>

#if defined(__GNUC__) || defined(__clang__)
#include <cxxabi.h>
#endif

#include "engine/desktop/desktop.h"
#include "engine/module/module.h"

namespace fw {

// Constant-initialised, so it can be read before any global constructor has run.
constinit TCallMarker CurrentModuleCall;

namespace {

// Kinds that are no exception type: one array, so each has an address of its own.
constexpr char Tags[3]{};
constexpr TFaultKind UnknownException = &Tags[0];
// Marks a component for a fault of a module inside it. WriteFaultCounts leaves these out, because
// the inner module is counted itself.
constexpr TFaultKind InsideComponent = &Tags[1];
constexpr TFaultKind SlowCall = &Tags[2];

// The demangler returns malloc memory, hence std::free as the deleter. When it fails, the raw name
// serves.
std::string TypeName(const std::type_info& type) {
#if defined(__GNUC__) || defined(__clang__)
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    if (status == 0 && name) return name.get();
#endif
    return type.name();
}

void WriteLine(const std::string& text) {
    // One write per line: the watchdog writes from its own thread.
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

// The text is not part of the key: a second exception of the same type in the same call is
// counted, and the first message stays.
void ReportException(TModule& module, TModuleCall call, TFaultKind kind, const std::string& what) {
    if (module.Faults().Count(call, kind, {})) return;
    ReportFault(module, call, kind, {},
                "The module " + ModuleLabel(module) + " failed in " + ModuleCallName(call) + ": " + what, false);
}

} // namespace

const char* ModuleCallName(TModuleCall call) {
    switch (call) {
    case TModuleCall::None: return "no call";
    case TModuleCall::Create: return "create";
    case TModuleCall::Destroy: return "destroy";
    case TModuleCall::Action: return "action";
    case TModuleCall::Show: return "show";
    case TModuleCall::Hide: return "hide";
    case TModuleCall::Open: return "open";
    case TModuleCall::Save: return "save";
    case TModuleCall::OpenScene: return "openscene";
    case TModuleCall::SaveScene: return "savescene";
    case TModuleCall::Keyboard: return "keyboard";
    case TModuleCall::Sent: return "sent";
    case TModuleCall::Pins: return "pins";
    }
    return "a call";
}

// All three parts must match. With eight faults listed, a ninth kind returns true and raises
// unlisted_, so callers stay quiet. After false nothing has changed, and the caller has to Add.
bool TFaultLog::Count(TModuleCall call, TFaultKind kind, std::string_view detail) {
    for (TFault& fault : faults_)
        if (fault.Call == call && fault.Kind == kind && fault.Detail == detail) {
            ++fault.Count;
            return true;
        }
    if (faults_.size() < MostKinds) return false;
    ++unlisted_;
    return true;
}

// Checks neither for duplicates nor for MostKinds, so Count must have returned false just before.
void TFaultLog::Add(TModuleCall call, TFaultKind kind, std::string_view detail, std::string message) {
    faults_.push_back({call, kind, std::string(detail), std::move(message), 1});
}

void TFaultLog::Clear() {
    faults_.clear();
    unlisted_ = 0;
}

std::string ModuleLabel(const TModule& module) {
    std::string label = "\"" + module.GetTitle() + "\"";
    if (module.GetTitle() != module.FileName()) label += " (" + module.FileName() + ")";
    if (const TModule* owner = module.Desktop().OwnerModule()) label += " in the component " + ModuleLabel(*owner);
    return label;
}

void ReportFault(TModule& module, TModuleCall call, TFaultKind kind, std::string_view detail, const std::string& message,
                 bool stop, bool quiet) {
    try {
        module.Faults().Add(call, kind, detail, message);
        if (stop) module.Stop();
        if (!quiet) WriteLine(message);
        // The window shows the outermost module: a component carries the marks of its inside.
        TModule* shown = &module;
        // For a module in component B inside A, this marks B, then A, and leaves shown at A. The
        // message serves as the detail, which keeps different inner faults apart on the component.
        while (TModule* owner = shown->Desktop().OwnerModule()) {
            shown = owner;
            if (!shown->Faults().Count(call, InsideComponent, message))
                shown->Faults().Add(call, InsideComponent, message, message);
        }
        module.FaultsChanged();
        shown->Desktop().Port().ModuleFaulted(*shown, message);
    } catch (...) {
        // Telling of a fault must never become one.
    }
}

// The bare throw rethrows the exception being handled. Outside a catch block it would end the
// program.
void ReportCaughtException(TModule& module, TModuleCall call) noexcept {
    try {
        try {
            throw;
        } catch (const std::exception& e) {
            // Through the reference, typeid gives the thrown type, so a std::out_of_range and a
            // std::runtime_error are separate kinds.
            ReportException(module, call, &typeid(e), TypeName(typeid(e)) + ": " + e.what());
        } catch (...) {
            ReportException(module, call, UnknownException, "an exception of an unknown type");
        }
    } catch (...) {
    }
}

void ReportOverrun(TModule& module, TModuleCall call) noexcept {
    // Cleared first, so that an outer scope of the same module does not report the same overrun
    // again.
    CurrentModuleCall.Overrun.store(nullptr, std::memory_order_relaxed);
    try {
        if (module.Faults().Count(call, SlowCall, {})) return;
        // The watchdog has said it on stderr while the call ran.
        ReportFault(module, call, SlowCall, {},
                    "The module " + ModuleLabel(module) + " did not return from " + ModuleCallName(call) +
                        " for several seconds; the show stood still meanwhile.",
                    false, true);
    } catch (...) {
    }
}

void WriteFaultCounts(const TDesktop& desktop, std::ostream& out) {
    for (const TModule* module : desktop.Modules()) {
        // A count of 1 is left out, since that fault was already reported when it happened.
        for (const TFault& fault : module->Faults().Faults())
            if (fault.Count > 1 && fault.Kind != InsideComponent)
                out << fault.Message << " (" << fault.Count << " times in all)\n";
        if (module->Faults().Unlisted() > 0)
            out << "The module " << ModuleLabel(*module) << " had " << module->Faults().Unlisted()
                << " further faults of other kinds.\n";
        if (const TDesktop* inner = module->InnerDesktop()) WriteFaultCounts(*inner, out);
    }
}

} // namespace fw
