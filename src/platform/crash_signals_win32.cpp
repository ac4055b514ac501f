#include "platform/crash_signals.h"

#include <windows.h>

#include <csignal>

namespace fw {
namespace {

CrashHandler crashHandler = nullptr;
LONG crashed = 0; // the handler runs once, whichever way the crash comes

void RunHandlerOnce(int signal) {
    if (crashHandler && InterlockedExchange(&crashed, 1) == 0) crashHandler(signal);
}

int SignalOfException(DWORD code) {
    switch (code) {
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION: return SIGILL;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_STACK_CHECK: return SIGFPE;
    default: return SIGSEGV;
    }
}

// The system's own ending follows: the exception goes on to the default handling.
LONG WINAPI OnException(EXCEPTION_POINTERS* pointers) {
    RunHandlerOnce(SignalOfException(pointers->ExceptionRecord->ExceptionCode));
    return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signal) {
    RunHandlerOnce(signal);
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

} // namespace

void CatchCrashSignals(CrashHandler handler) {
    crashHandler = handler;
    // The handler needs room even after a stack overflow.
    ULONG reserve = 64 * 1024;
    SetThreadStackGuarantee(&reserve);
    SetUnhandledExceptionFilter(OnException);
    std::signal(SIGABRT, OnAbort);
}

CrashFile CrashFile::StandardError() {
    HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    return CrashFile(handle && handle != INVALID_HANDLE_VALUE ? reinterpret_cast<intptr_t>(handle) : Closed);
}

CrashFile CrashFile::Create(const char* folder, const char* path) {
    CreateDirectoryA(folder, nullptr);
    HANDLE handle = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return CrashFile(handle == INVALID_HANDLE_VALUE ? Closed : reinterpret_cast<intptr_t>(handle));
}

void CrashFile::Write(const char* text, size_t size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle_), text, static_cast<DWORD>(size), &written, nullptr) ||
            written == 0)
            return;
        text += written;
        size -= written;
    }
}

void CrashFile::Close() {
    if (IsOpen() && reinterpret_cast<HANDLE>(handle_) != GetStdHandle(STD_ERROR_HANDLE))
        CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = Closed;
}

} // namespace fw
