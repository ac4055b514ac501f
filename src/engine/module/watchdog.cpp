/*
 * Names the module call the main thread is in, when it lasts too long or the process crashes. Both
 * cases read CurrentModuleCall, from which TCallMarker unpacks the module and the call. The
 * watchdog thread polls the serial and reads names under CallNamesMutex, which ForgetModuleCalls
 * also takes. The crash handler takes no such lock and uses paths stored beforehand by
 * InstallCrashHandler and SetCrashNoteShow; TakeCrashNote reads the resulting note back and
 * removes it.
 */
#include "engine/module/watchdog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/desktop/desktop.h"
#include "engine/module/fault_guard.h"
#include "engine/module/module.h"
#include "platform/crash_signals.h"

namespace fw {
namespace {

// Held while another thread reads a module the main thread is in, and by a module's last act:
// so the module outlives the reading.
std::mutex& CallNamesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string Seconds(std::chrono::milliseconds ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(ms.count()) / 1000);
    return text;
}

} // namespace

TWatchdog::TWatchdog(std::chrono::milliseconds patience) : patience_(patience) {
    // Started in the body, when the mutex, condition variable and flag that Watch uses are already
    // constructed.
    thread_ = std::thread([this] { Watch(); });
}

TWatchdog::~TWatchdog() {
    {
        // Set under the mutex, so the change cannot fall between Watch testing the flag and going
        // to sleep, where the wake-up would be missed.
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TWatchdog::Watch() {
    using Clock = std::chrono::steady_clock;
    // The main thread's calls are not timed: a serial that stays put for patience is a call that
    // has not returned for at least that long. Nothing is asked of the main thread.
    const auto period = std::max(patience_ / 4, std::chrono::milliseconds(10));
    // With a patience of 3000 ms the serial is looked at about every 750 ms. Time counts from when
    // a serial is first seen, so a call may have run a little longer than patience when it is
    // named.
    uint32_t seen = CurrentModuleCall.Serial.load(std::memory_order_acquire);
    auto since = Clock::now();
    bool named = false;
    std::unique_lock lock(mutex_);
    // A timeout yields false and runs one check; true means the destructor wants the thread to
    // end.
    while (!wake_.wait_for(lock, period, [this] { return ending_; })) {
        const uint32_t serial = CurrentModuleCall.Serial.load(std::memory_order_acquire);
        if (serial != seen) {
            seen = serial;
            since = Clock::now();
            named = false;
            continue;
        }
        // One report per serial: named stays set until the serial moves on.
        if (named || Clock::now() - since < patience_) continue;
        std::string text;
        {
            std::lock_guard names(CallNamesMutex());
            const uint64_t current = CurrentModuleCall.Current.load(std::memory_order_acquire);
            TModule* module = TCallMarker::ModuleOf(current);
            // The serial is read again after Current, so a call that began meanwhile is not blamed
            // for the old one's time. Since named is still false, the next round looks again.
            if (!module || CurrentModuleCall.Serial.load(std::memory_order_acquire) != seen) continue;
            text = "The module " + ModuleLabel(*module) + " has not returned from " +
                   ModuleCallName(TCallMarker::CallOf(current)) + " for " + Seconds(patience_) +
                   "; the show stands still until it does.";
            // Stored while the names mutex is held, so ForgetModuleCalls cannot run in between and
            // leave a pointer to a module that is gone.
            CurrentModuleCall.Overrun.store(module, std::memory_order_relaxed);
        }
        named = true;
        std::fprintf(stderr, "%s\n", text.c_str());
        std::fflush(stderr);
    }
}

std::string DescribeCurrentCall() {
    std::lock_guard names(CallNamesMutex());
    const uint64_t current = CurrentModuleCall.Current.load(std::memory_order_acquire);
    TModule* module = TCallMarker::ModuleOf(current);
    if (!module) return std::string();
    return "the module " + ModuleLabel(*module) + " in " + ModuleCallName(TCallMarker::CallOf(current));
}

void ForgetModuleCalls(const TModule& module) {
    std::lock_guard names(CallNamesMutex());
    // The pointer is only compared, never written through; an Overrun that names another module
    // stays.
    TModule* expected = const_cast<TModule*>(&module);
    CurrentModuleCall.Overrun.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

// ---- crashes

namespace {

char noteFolder[4096]; // made only when a note is written
char notePath[4096];   // empty: no note
char showPath[4096]; // the desktop file that is open

// The keys must match those TakeCrashNote looks for. The heading has no equals sign, so it is
// skipped there.
void WriteNote(int signal, const TModule& module, const TModule& top, TModuleCall call) {
    CrashFile note = CrashFile::Create(noteFolder, notePath); // the folder, when no settings were written yet
    if (!note.IsOpen()) return;
    note.Put("Flarewave crash note\r\nsignal=");
    note.PutNumber(signal);
    note.Put("\r\nmodule=");
    note.Put(top.Id());
    note.Put("\r\nfile=");
    note.Put(module.FileName());
    note.Put("\r\ncomponent=");
    if (&top != &module) note.Put(top.FileName());
    note.Put("\r\ncall=");
    note.Put(ModuleCallName(call));
    note.Put("\r\nshow=");
    note.Put(showPath);
    note.Put("\r\n");
    note.Close();
}

void OnCrash(int signal) {
    // Module and call come out of a single load, so they belong to the same call.
    const uint64_t current = CurrentModuleCall.Current.load(std::memory_order_relaxed);
    const TModule* module = TCallMarker::ModuleOf(current);
    const TModuleCall call = TCallMarker::CallOf(current);
    CrashFile err = CrashFile::StandardError();
    err.Put("\nFlarewave: ");
    err.Put(CrashSignalName(signal));
    err.Put(" (signal ");
    err.PutNumber(signal);
    err.Put(")");
    if (module) {
        // Climbs from desktop to owning module until a desktop has no owner; for nested components
        // this ends at the outermost one.
        const TModule* top = module;
        while (const TModule* owner = top->Desktop().OwnerModule()) top = owner;
        err.Put(" in the module \"");
        err.Put(module->FileName());
        err.Put("\"");
        if (top != module) {
            err.Put(" inside the component \"");
            err.Put(top->FileName());
            err.Put("\"");
        }
        err.Put(" (id ");
        err.Put(top->Id());
        err.Put(") during ");
        err.Put(ModuleCallName(call));
        err.Put(".\n");
        if (notePath[0]) WriteNote(signal, *module, *top, call);
    } else {
        err.Put(" outside any module call.\n");
    }
}

} // namespace

void InstallCrashHandler(const std::string& settingsFolder) {
    // Stays empty when the folder name is empty or the path too long; a crash is then told on
    // stderr only.
    notePath[0] = '\0';
    const std::string path = (std::filesystem::path(settingsFolder) / CrashNoteFileName).string();
    if (!settingsFolder.empty() && path.size() < sizeof notePath) {
        // Fits without a check of its own, as the folder's name is shorter than the path just
        // measured.
        std::memcpy(noteFolder, settingsFolder.c_str(), settingsFolder.size() + 1);
        std::memcpy(notePath, path.c_str(), path.size() + 1);
    }
    CatchCrashSignals(OnCrash);
}
void SetCrashNoteShow(const std::string& path) {
    // Written before the terminator moves, so a crash meanwhile reads a whole name or none.
    showPath[0] = '\0';
    // The note is read line by line, so a name with a line break would spill into a line of its
    // own.
    if (path.size() >= sizeof showPath || path.find_first_of("\r\n") != std::string::npos) return;
    // For "ab" this copies 'b' and the terminator; 'a' goes in last and makes the name visible.
    std::memcpy(showPath + 1, path.c_str() + 1, path.size());
    showPath[0] = path.empty() ? '\0' : path[0];
}

std::optional<TCrashNote> TakeCrashNote(const std::string& settingsFolder) {
    if (settingsFolder.empty()) return std::nullopt;
    const std::filesystem::path path = std::filesystem::path(settingsFolder) / CrashNoteFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    // Closed before the removal, since Windows may refuse to delete a file that is still open.
    in.close();
    std::error_code ec;
    // Removed before parsing, so a note that turns out unusable goes too; a failed removal is
    // ignored.
    std::filesystem::remove(path, ec);

    TCrashNote note;
    size_t start = 0;
    while (start < text.size()) {
        // Either character ends a line, so "\r\n" yields an extra empty line, which has no equals
        // sign and is skipped. A last line without a break runs to the end of the text.
        size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Split at the first equals sign only: "show=a=b" gives the value "a=b".
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "module") note.ModuleId = value;
        else if (key == "file") note.FileName = value;
        else if (key == "component") note.Component = value;
        else if (key == "call") note.Call = value;
        else if (key == "show") note.Show = value;
        else if (key == "signal") note.Signal = std::atoi(value.c_str());
    }
    if (note.ModuleId.empty() || note.FileName.empty()) return std::nullopt;
    return note;
}

} // namespace fw
