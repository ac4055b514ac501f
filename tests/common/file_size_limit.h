#pragma once
// A full disk that works for root too: a child process whose files may grow to 4 KiB.

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fwtest {

// Runs body in such a child and gives its wait status: body's result as the exit code, 99 when
// it threw. With killOnLimit the child dies by SIGXFSZ mid-write, else the write fails (EFBIG).
inline int RunWithFileSizeLimit(bool killOnLimit, const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::signal(SIGXFSZ, killOnLimit ? SIG_DFL : SIG_IGN);
        int code = 99;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

} // namespace fwtest
