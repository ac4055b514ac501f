#pragma once
// A last word when native code crashes: a handler of the caller's, run on a stack of its own
// (a stack overflow leaves none), that writes bytes already in memory and nothing else; the
// process then ends as the crash would have ended it without the handler.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fw {

// signal: SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGABRT (on Windows the C runtime's numbers, a
// structured exception given as the nearest of them: an access violation is SIGSEGV).
using CrashHandler = void (*)(int signal);

// From now on the crashes above run handler once before the process ends. Main thread, early.
void CatchCrashSignals(CrashHandler handler);

// "segmentation fault", "abort", ...
const char* CrashSignalName(int signal);

// A file written from inside a crash handler: no allocation, no lock, only system calls.
class CrashFile {
public:
    static CrashFile StandardError();
    // The file emptied or made (its folder too, when missing); not open when that fails.
    static CrashFile Create(const char* folder, const char* path);

    bool IsOpen() const { return handle_ != Closed; }
    void Put(const char* text, size_t size);
    void Put(const char* text);
    void Put(const std::string& text) { Put(text.data(), text.size()); }
    void PutNumber(int number);
    void Close();

private:
    static constexpr intptr_t Closed = -1;
    explicit CrashFile(intptr_t handle) : handle_(handle) {}
    void Write(const char* text, size_t size);
    intptr_t handle_;
};

} // namespace fw
