/*
 * Starts a child process, optionally captures its standard output, and waits for it up to a limit.
 * RunProgram builds the argument vector, pipe and spawn actions, then WaitUntil alternates between
 * asking Reaped whether the child has ended and draining the pipe through ReadAvailable. A child
 * that outlives the limit is killed and reaped, or left to a detached thread that reaps it.
 */
#include "platform/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace fw {

namespace {

using Clock = std::chrono::steady_clock;

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// True once the child has ended; fills its exit code.
bool Reaped(pid_t pid, int& exitCode) {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == 0) return false;
    // A death by signal becomes 128 plus its number, so SIGKILL (9) gives 137. If waitpid fails,
    // exitCode keeps its value and the child still counts as ended.
    if (got == pid) exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// The descriptor must be non-blocking, or the read after the last chunk would hold the caller past
// its deadline.
void ReadAvailable(int fd, std::string& output, bool& open) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<size_t>(n));
            continue;
        }
        // EAGAIN and EINTR leave the pipe open for a later round; end of file or another error
        // closes it for good.
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) open = false;
        return;
    }
}

// Waits for the child until the deadline, collecting its output from fd (-1: none).
bool WaitUntil(pid_t pid, int fd, Clock::time_point deadline, TProgramResult& result) {
    bool open = fd >= 0;
    for (;;) {
        if (Reaped(pid, result.ExitCode)) {
            // The child's last output may still sit in the pipe when it is reaped.
            if (open) ReadAvailable(fd, result.Output, open);
            return true;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        // Short slices: a grandchild may hold the pipe open after the child has gone.
        int slice = static_cast<int>(std::min<long long>(left, 10));
        if (open) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, slice) > 0) ReadAvailable(fd, result.Output, open);
        } else {
            // With no descriptors, poll is a plain sleep; polling a pipe at its end would return
            // at once and spin.
            poll(nullptr, 0, slice);
        }
    }
}

} // namespace

TProgramResult RunProgram(const TProgramRun& run) {
    TProgramResult result;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.Program.c_str()));
    for (const std::string& argument : run.Arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (run.CaptureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.StartError = errno;
        return result;
    }
    SpawnActions actions;
    posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0);
    if (run.CaptureOutput) {
        posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], 1);
        posix_spawn_file_actions_addopen(actions.get(), 2, "/dev/null", O_WRONLY, 0);
    }
    if (!run.WorkingFolder.empty()) posix_spawn_file_actions_addchdir_np(actions.get(), run.WorkingFolder.c_str());

    pid_t pid = 0;
    const bool search = run.Program.find('/') == std::string::npos;
    int error = search ? posix_spawnp(&pid, run.Program.c_str(), actions.get(), nullptr, argv.data(), environ)
                       : posix_spawn(&pid, run.Program.c_str(), actions.get(), nullptr, argv.data(), environ);
    // While the parent holds a write end, the pipe never reaches end of file.
    if (run.CaptureOutput) close(pipeFds[1]);
    if (error != 0) {
        if (run.CaptureOutput) close(pipeFds[0]);
        result.StartError = error;
        return result;
    }
    result.Started = true;
    if (run.CaptureOutput) fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    result.Finished = WaitUntil(pid, run.CaptureOutput ? pipeFds[0] : -1, Clock::now() + run.Limit, result);
    if (run.CaptureOutput) close(pipeFds[0]);
    if (result.Finished) return result;
    if (run.KillAfterLimit) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    } else {
        // Not waited for any longer, but reaped when it ends, so it leaves no zombie.
        std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    }
    return result;
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(::getpid()); }

bool ProcessRuns(unsigned long processId) {
    // Zero would address the caller's process group, and larger values would turn negative, which
    // kill also takes as groups.
    if (processId == 0 || processId > static_cast<unsigned long>(INT32_MAX)) return false;
    // Signal 0 only checks for existence; EPERM means the process exists but belongs to someone
    // else.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace fw
