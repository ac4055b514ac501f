/*
 * Starts a program through the Windows shell with its window hidden and waits for it up to the
 * limit. RunProgram joins the arguments, each passed through Quoted, into one parameter string,
 * and refuses a run that wants its output captured. ProcessRuns asks about a process by its id
 * alone.
 */
#include "platform/run_program.h"

#include <windows.h>
#include <shellapi.h>

namespace fw {

namespace {

// One argument as the C runtime's command-line parser will split it back out.
std::string Quoted(const std::string& argument) {
    // An empty argument needs its quotes too, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and a quote.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows, so trailing backslashes are doubled to keep them from escaping
    // it.
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

} // namespace

TProgramResult RunProgram(const TProgramRun& run) {
    TProgramResult result;
    if (run.CaptureOutput) {
        result.StartError = ERROR_NOT_SUPPORTED;
        return result;
    }
    std::string parameters;
    for (const std::string& argument : run.Arguments) parameters += (parameters.empty() ? "" : " ") + Quoted(argument);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Makes the shell hand back a process handle, which has to be closed here.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.hwnd = reinterpret_cast<HWND>(run.OwnerWindow);
    info.lpFile = run.Program.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = run.WorkingFolder.empty() ? nullptr : run.WorkingFolder.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExA(&info)) {
        result.StartError = static_cast<int>(GetLastError());
        return result;
    }
    result.Started = true;
    if (!info.hProcess) return result; // handed to a running program: nothing to wait for
    DWORD limit = static_cast<DWORD>(run.Limit.count());
    result.Finished = WaitForSingleObject(info.hProcess, limit) == WAIT_OBJECT_0;
    DWORD code = 0;
    if (result.Finished && GetExitCodeProcess(info.hProcess, &code)) result.ExitCode = static_cast<int>(code);
    if (!result.Finished && run.KillAfterLimit) TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    return result;
}

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

bool ProcessRuns(unsigned long processId) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId));
    if (!process) return false;
    // An ended process can still be opened while others hold handles to it, so only the wait tells
    // whether it runs.
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

} // namespace fw
