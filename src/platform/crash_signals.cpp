/*
 * Names crash signals and formats text and numbers for a crash file using only stack memory and
 * constant strings.
 */
#include "platform/crash_signals.h"

#include <csignal>
#include <cstring>

namespace fw {

const char* CrashSignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "segmentation fault";
#ifdef SIGBUS
    case SIGBUS: return "bus error";
#endif
    case SIGILL: return "illegal instruction";
    case SIGFPE: return "arithmetic fault";
    case SIGABRT: return "abort";
    }
    return "crash";
}

void CrashFile::Put(const char* text, size_t size) {
    // Output to a file that failed to open is dropped.
    if (IsOpen()) Write(text, size);
}

void CrashFile::Put(const char* text) { Put(text, std::strlen(text)); }

void CrashFile::PutNumber(int number) {
    char digits[16];
    size_t at = sizeof digits;
    // Negating as unsigned keeps the lowest int from overflowing.
    unsigned value = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    // Digits fill the buffer from its end: -42 stores '2', '4', then '-'. Running once at least,
    // the loop prints 0 as "0".
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0 && at > 1);
    if (number < 0) digits[--at] = '-';
    Put(digits + at, sizeof digits - at);
}

} // namespace fw
