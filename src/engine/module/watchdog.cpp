#include "engine/module/watchdog.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "engine/desktop/desktop.h"
#include "engine/module/fault_guard.h"
#include "engine/module/module.h"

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
    thread_ = std::thread([this] { Watch(); });
}

TWatchdog::~TWatchdog() {
    {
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
    uint32_t seen = CurrentModuleCall.Serial.load(std::memory_order_acquire);
    auto since = Clock::now();
    bool named = false;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, period, [this] { return ending_; })) {
        const uint32_t serial = CurrentModuleCall.Serial.load(std::memory_order_acquire);
        if (serial != seen) {
            seen = serial;
            since = Clock::now();
            named = false;
            continue;
        }
        if (named || Clock::now() - since < patience_) continue;
        std::string text;
        {
            std::lock_guard names(CallNamesMutex());
            const uint64_t current = CurrentModuleCall.Current.load(std::memory_order_acquire);
            TModule* module = TCallMarker::ModuleOf(current);
            if (!module || CurrentModuleCall.Serial.load(std::memory_order_acquire) != seen) continue;
            text = "The module " + ModuleLabel(*module) + " has not returned from " +
                   ModuleCallName(TCallMarker::CallOf(current)) + " for " + Seconds(patience_) +
                   "; the show stands still until it does.";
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
    TModule* expected = const_cast<TModule*>(&module);
    CurrentModuleCall.Overrun.compare_exchange_strong(expected, nullptr, std::memory_order_relaxed);
}

// ---- crashes

#ifndef _WIN32
namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousActions[std::size(CrashSignals)];
char noteFolder[4096]; // made only when a note is written
char notePath[4096];   // empty: no note
char showPath[4096]; // the desktop file that is open
// A stack overflow leaves no stack for the handler: it runs on one of its own.
alignas(16) char handlerStack[64 * 1024];

// Only what a signal handler may do: write(2) of bytes already in memory.
void Put(int fd, const char* text, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(fd, text, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}
void Put(int fd, const char* text) { Put(fd, text, std::strlen(text)); }
void Put(int fd, const std::string& text) { Put(fd, text.data(), text.size()); }
void PutNumber(int fd, int number) {
    char digits[16];
    size_t at = sizeof digits;
    unsigned value = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > 1);
    if (number < 0) digits[--at] = '-';
    Put(fd, digits + at, sizeof digits - at);
}

const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "segmentation fault";
    case SIGBUS: return "bus error";
    case SIGILL: return "illegal instruction";
    case SIGFPE: return "arithmetic fault";
    case SIGABRT: return "abort";
    }
    return "crash";
}

void WriteNote(int signal, const TModule& module, const TModule& top, TModuleCall call) {
    ::mkdir(noteFolder, 0700); // the settings folder, when no settings were written yet
    int fd = ::open(notePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    Put(fd, "Flarewave crash note\r\nsignal=");
    PutNumber(fd, signal);
    Put(fd, "\r\nmodule=");
    Put(fd, top.Id());
    Put(fd, "\r\nfile=");
    Put(fd, module.FileName());
    Put(fd, "\r\ncomponent=");
    if (&top != &module) Put(fd, top.FileName());
    Put(fd, "\r\ncall=");
    Put(fd, ModuleCallName(call));
    Put(fd, "\r\nshow=");
    Put(fd, showPath);
    Put(fd, "\r\n");
    ::close(fd);
}

void OnCrash(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const uint64_t current = CurrentModuleCall.Current.load(std::memory_order_relaxed);
    const TModule* module = TCallMarker::ModuleOf(current);
    const TModuleCall call = TCallMarker::CallOf(current);
    Put(2, "\nFlarewave: ");
    Put(2, SignalName(signal));
    Put(2, " (signal ");
    PutNumber(2, signal);
    Put(2, ")");
    if (module) {
        const TModule* top = module;
        while (const TModule* owner = top->Desktop().OwnerModule()) top = owner;
        Put(2, " in the module \"");
        Put(2, module->FileName());
        Put(2, "\"");
        if (top != module) {
            Put(2, " inside the component \"");
            Put(2, top->FileName());
            Put(2, "\"");
        }
        Put(2, " (id ");
        Put(2, top->Id());
        Put(2, ") during ");
        Put(2, ModuleCallName(call));
        Put(2, ".\n");
        if (notePath[0]) WriteNote(signal, *module, *top, call);
    } else {
        Put(2, " outside any module call.\n");
    }
    // End as the signal would have without us: through the handler that was there before (a
    // sanitizer's, say) or the default. A fault comes again when the handler returns; a signal
    // that was sent is sent again.
    for (size_t i = 0; i < std::size(CrashSignals); ++i)
        if (CrashSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    if (!info || info->si_code <= 0 || signal == SIGABRT) raise(signal);
    errno = savedErrno;
}

} // namespace

void InstallCrashHandler(const std::string& settingsFolder) {
    notePath[0] = '\0';
    const std::string path = (std::filesystem::path(settingsFolder) / CrashNoteFileName).string();
    if (!settingsFolder.empty() && path.size() < sizeof notePath) {
        std::memcpy(noteFolder, settingsFolder.c_str(), settingsFolder.size() + 1);
        std::memcpy(notePath, path.c_str(), path.size() + 1);
    }
    stack_t stack{};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(CrashSignals); ++i) sigaction(CrashSignals[i], &action, &previousActions[i]);
}
void SetCrashNoteShow(const std::string& path) {
    // Written before the terminator moves, so a crash meanwhile reads a whole name or none.
    showPath[0] = '\0';
    if (path.size() >= sizeof showPath || path.find_first_of("\r\n") != std::string::npos) return;
    std::memcpy(showPath + 1, path.c_str() + 1, path.size());
    showPath[0] = path.empty() ? '\0' : path[0];
}
#else
void InstallCrashHandler(const std::string&) {
    // Windows: structured exceptions would need a filter of their own; not done yet.
}
void SetCrashNoteShow(const std::string&) {}
#endif

std::optional<TCrashNote> TakeCrashNote(const std::string& settingsFolder) {
    if (settingsFolder.empty()) return std::nullopt;
    const std::filesystem::path path = std::filesystem::path(settingsFolder) / CrashNoteFileName;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text(std::istreambuf_iterator<char>(in), {});
    in.close();
    std::error_code ec;
    std::filesystem::remove(path, ec);

    TCrashNote note;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = std::min(text.find_first_of("\r\n", start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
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
