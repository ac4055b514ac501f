/*
 * Replaces a file by writing the new bytes to a temporary in the same folder, flushing it and
 * renaming it over the target. WriteTemporaryBeside does the first half and ReplaceWithTemporary
 * the second; the temporary's path passes between them, and a caller that runs the halves apart
 * owns that file in the meantime. Both find the target through AtomicTarget, so they agree on
 * where a link leads. Errors end in Fail, which throws.
 */
#include "platform/atomic_file.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace fs = std::filesystem;

namespace fw {
namespace {

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write the file \"" + path + "\": " + reason);
}

// The file a write to path replaces: the target of a symbolic link, so the link survives.
fs::path ResolveTarget(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return fs::path(path);
    fs::path target = fs::weakly_canonical(path, ec);
    return ec ? fs::path(path) : target;
}

// A name beside the target that no other writer uses: process id plus a counter, and the
// caller creates it exclusively, so a stale temporary of a killed process is stepped over.
std::string TemporaryName(const fs::path& target, unsigned long processId) {
    // Atomic, so that threads of one process draw different numbers. The first call in process 42
    // for data.txt gives ".data.txt.tmp-42-0"; IsTemporaryOf parses this form, so the two must
    // change together.
    static std::atomic<unsigned long> counter{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-" + std::to_string(processId) + "-" + std::to_string(counter++);
    // The same folder keeps the later rename within one file system, where it can swap the name in
    // a single step.
    return (target.parent_path() / name).string();
}

// Bounds the search for a free name; each attempt draws a new counter value.
constexpr int MaxAttempts = 100;

#ifdef _WIN32

std::string SystemErrorText(DWORD code) {
    char buffer[512];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // System messages end in a full stop and a line break, which are cut because the text closes a
    // message built by Fail.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.'))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : text;
}

#else

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

#endif

} // namespace

std::string AtomicTarget(const std::string& path) {
    const fs::path target = ResolveTarget(path);
    // An empty path, or one ending in a separator such as "dir/", has no file name to build a
    // temporary's name from.
    if (target.filename().empty()) Fail(path, "the path names no file");
    return target.string();
}

std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes) {
    const fs::path target = AtomicTarget(path);
    const std::string targetName = target.string();

#ifdef _WIN32
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < MaxAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = TemporaryName(target, GetCurrentProcessId());
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        // Only a name already taken is worth another attempt; other errors are reported at once.
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            Fail(path, "cannot create a temporary file beside it: " + SystemErrorText(GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE) Fail(path, "cannot create a temporary file beside it");

    // The handle is closed before the delete because it was opened without sharing, which would
    // make DeleteFileA fail. Fail throws, so abandon does not return to its caller.
    auto abandon = [&](const std::string& reason) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileA(temp.c_str());
        Fail(path, reason);
    };
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so large contents go out in pieces of at most 1 GiB:
        // 2.5 GiB is offered as 1, 1 and 0.5.
        DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr)) abandon(SystemErrorText(GetLastError()));
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(file)) abandon(SystemErrorText(GetLastError()));
    // The handle is marked as gone before the close, so that abandon does not close it a second
    // time when CloseHandle fails.
    HANDLE closing = file;
    file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing)) abandon(SystemErrorText(GetLastError()));
    return temp;
#else
    struct stat old {};
    // Only an existing regular file hands its owner and mode on to the temporary.
    const bool replacing = ::stat(targetName.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < MaxAttempts && fd < 0; ++attempt) {
        temp = TemporaryName(target, static_cast<unsigned long>(::getpid()));
        // 0666 less the umask: a new file gets the permissions any other program would give it.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            Fail(path, "cannot create a temporary file beside it: " + SystemErrorText(errno));
    }
    if (fd < 0) Fail(path, "cannot create a temporary file beside it");

    // The error code comes in as an argument, so it is read before close and unlink can overwrite
    // errno.
    auto abandon = [&](int code, const std::string& prefix) {
        if (fd >= 0) ::close(fd);
        ::unlink(temp.c_str());
        Fail(path, prefix + SystemErrorText(code));
    };
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0) {
            // A signal that arrives before anything was written is no failure, so the same bytes
            // are offered again. A short write is handled below by advancing only as far as write
            // got.
            if (errno == EINTR) continue;
            abandon(errno, "");
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // Owner first, then mode: changing the owner may clear the set-user-ID and set-group-ID bits,
    // which fchmod then puts back.
    if (replacing) {
        // Best effort: only root may hand the file back to another owner.
        [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    }
    // The contents must reach the disk before the rename, or a crash could leave the target's name
    // on an incomplete file.
    if (::fsync(fd) != 0) abandon(errno, "");
    // Given up before the close: after it the number may already belong to a file another thread
    // opened, and abandon must not close that.
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) abandon(errno, "");
    return temp;
#endif
}

void SyncFolderOf(const std::string& path) {
#ifndef _WIN32
    // Makes renames and removals durable. Not every file system can sync a folder.
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent, which stands for the current folder.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
#else
    (void)path;
#endif
}

void ReplaceWithTemporary(const std::string& temp, const std::string& path, bool sync) {
    const std::string targetName = AtomicTarget(path);
#ifdef _WIN32
    if (!MoveFileExA(temp.c_str(), targetName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD code = GetLastError();
        DeleteFileA(temp.c_str());
        Fail(path, "cannot replace it: " + SystemErrorText(code));
    }
#else
    if (::rename(temp.c_str(), targetName.c_str()) != 0) {
        // Saved before unlink, which may set errno itself.
        int code = errno;
        ::unlink(temp.c_str());
        Fail(path, "cannot replace it: " + SystemErrorText(code));
    }
#endif
    if (sync) SyncFolderOf(targetName);
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    ReplaceWithTemporary(WriteTemporaryBeside(path, bytes), path);
}

bool IsTemporaryOf(const std::string& fileName, const std::string& targetFileName, unsigned long* processId) {
    const std::string prefix = "." + targetFileName + ".tmp-";
    if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = fileName.substr(prefix.size());
    size_t dash = rest.find('-');
    // Digits are needed on both sides of the first dash: "42-0" passes, while "-0", "42" and "42-"
    // do not. The loop below exempts only that dash, so "42-0-1" fails too.
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return false;
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
    if (processId) *processId = std::stoul(rest.substr(0, dash));
    return true;
}

} // namespace fw
