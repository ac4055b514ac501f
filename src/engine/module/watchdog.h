#pragma once
// What the host can still do about module code that does not return or brings the process down:
// name it. A watchdog thread tells of a call that has run for seconds; a crash handler writes
// which module was in which call to stderr and to a note that the next start reads.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace fw {

class TModule;

// Watches the main thread's module calls (TCallScope) from a thread of its own. A call that
// has not returned after patience is named on stderr at once, and on the module (status bar,
// mark) when it returns. It cannot end the call. One at a time in a process.
class TWatchdog {
public:
    static constexpr std::chrono::milliseconds DefaultPatience{3000};

    explicit TWatchdog(std::chrono::milliseconds patience = DefaultPatience);
    ~TWatchdog();
    TWatchdog(const TWatchdog&) = delete;
    TWatchdog& operator=(const TWatchdog&) = delete;

private:
    void Watch();

    const std::chrono::milliseconds patience_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread thread_;
};

// The module call the main thread is in, as "the module "x" (y.dll) in action", or empty. For
// another thread while the main thread does not answer (a run that cannot end names it).
std::string DescribeCurrentCall();

// The module is going away: nothing reads it any more once this returns.
void ForgetModuleCalls(const TModule& module);

// What a crash note says: the module a crash happened in (the one on the main desktop, which
// for a module inside a component is the component) and the call.
struct TCrashNote {
    std::string ModuleId;   // of the module on the main desktop
    std::string FileName;   // of the module whose call it was
    std::string Component;  // the file of the component it was inside, or empty
    std::string Call;       // "action", "open", ...
    std::string Show;       // the desktop file that was open (SetCrashNoteShow), or empty
    int Signal = 0;
};

inline constexpr const char* CrashNoteFileName = "crash-note";

// From now on a crash signal (segmentation fault, bus error, illegal instruction, arithmetic
// fault, abort) writes which module was in which call to stderr and, when a module call was
// under way, into the note in settingsFolder (made then if it is missing; none when the name is
// empty), then ends the process as the signal would have. Call once, on the main thread, early.
void InstallCrashHandler(const std::string& settingsFolder);

// The desktop file now open, for the note (empty: none). Main thread; a file name of more than
// 4000 bytes is left out.
void SetCrashNoteShow(const std::string& path);

// The note of the last crash, which is removed; none when there is none or it names no module.
std::optional<TCrashNote> TakeCrashNote(const std::string& settingsFolder);

} // namespace fw
