#pragma once
// Starting a program and waiting for it a bounded time. No shell ever sees the arguments: each
// reaches the program as one argument, whatever characters it holds.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace fw {

struct TProgramRun {
    // A full path; a bare name (no separator) is looked up on the search path.
    std::string Program;
    std::vector<std::string> Arguments;
    // Empty: ours.
    std::string WorkingFolder;
    // The longest wait; a program still running then is left to finish on its own.
    std::chrono::milliseconds Limit{5000};
    // Collect what the program writes to its standard output, and drop its error output (POSIX only).
    bool CaptureOutput = false;
    // End the program when the limit passes instead of leaving it running.
    bool KillAfterLimit = false;
    // The window that owns any prompt the program shows (a HWND on Windows); 0 for none.
    uintptr_t OwnerWindow = 0;
};

struct TProgramResult {
    bool Started = false;
    bool Finished = false; // within the limit
    int ExitCode = -1;     // when Finished
    int StartError = 0;    // errno (GetLastError on Windows) when not Started
    std::string Output;    // with CaptureOutput
};

TProgramResult RunProgram(const TProgramRun& run);

// This process, and whether another process of that id is running.
unsigned long CurrentProcessId();
bool ProcessRuns(unsigned long processId);

// The seam through which the engine runs outside programs; tests record instead.
class IProgramRunner {
public:
    virtual ~IProgramRunner() = default;
    virtual TProgramResult Run(const TProgramRun& run) = 0;
};

// Runs programs for real, through RunProgram.
IProgramRunner& SystemProgramRunner();

} // namespace fw
