#include "platform/crash_signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iterator>

namespace fw {
namespace {

constexpr int CrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
struct sigaction previousActions[std::size(CrashSignals)];
CrashHandler crashHandler = nullptr;
alignas(16) char handlerStack[64 * 1024];

void OnCrash(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    if (crashHandler) crashHandler(signal);
    // End as the signal would have without us: through the handler that was there before (a
    // sanitizer's, say) or the default. A fault comes again when the handler returns; a signal
    // that was sent is sent again.
    for (size_t i = 0; i < std::size(CrashSignals); ++i)
        if (CrashSignals[i] == signal) sigaction(signal, &previousActions[i], nullptr);
    if (!info || info->si_code <= 0 || signal == SIGABRT) raise(signal);
    errno = savedErrno;
}

} // namespace

void CatchCrashSignals(CrashHandler handler) {
    crashHandler = handler;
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

CrashFile CrashFile::StandardError() { return CrashFile(2); }

CrashFile CrashFile::Create(const char* folder, const char* path) {
    ::mkdir(folder, 0700);
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return CrashFile(fd < 0 ? Closed : fd);
}

void CrashFile::Write(const char* text, size_t size) {
    while (size > 0) {
        ssize_t written = ::write(static_cast<int>(handle_), text, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        size -= static_cast<size_t>(written);
    }
}

void CrashFile::Close() {
    if (IsOpen() && handle_ != 2) ::close(static_cast<int>(handle_));
    handle_ = Closed;
}

} // namespace fw
