/*
 * Implements the two halves of the atomic write with POSIX calls. The first half creates a
 * temporary exclusively, fills it, copies the old file's ownership and mode, and syncs it; the
 * second renames it over the target and can sync the folder. A failure in either half removes the
 * temporary before throwing.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file_parts.h"

namespace fs = std::filesystem;

namespace fw {

using atomic_file::Fail;

namespace {

std::string SystemErrorText(int code) { return std::generic_category().message(code); }

} // namespace

std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes) {
    const fs::path target = AtomicTarget(path);
    struct stat old {};
    // Only a regular file passes on its owner and mode; with no old file, the umask decides.
    const bool replacing = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < atomic_file::MaxAttempts && fd < 0; ++attempt) {
        temp = atomic_file::TemporaryName(target, static_cast<unsigned long>(::getpid()));
        // 0666 less the umask: a new file gets the permissions any other program would give it.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A name already taken leads to another attempt with the next counter value; other errors
        // end the write at once.
        if (fd < 0 && errno != EEXIST)
            Fail(path, "cannot create a temporary file beside it: " + SystemErrorText(errno));
    }
    if (fd < 0) Fail(path, "cannot create a temporary file beside it");

    // The code arrives as an argument because close and unlink may overwrite errno before the
    // message is built.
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
            // A signal interrupted the call before it wrote anything, so the same bytes are tried
            // again.
            if (errno == EINTR) continue;
            abandon(errno, "");
        }
        // A write may take fewer bytes than asked; the loop goes on from where it stopped.
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The owner is set before the mode because changing the owner can clear the set-user-ID and
    // set-group-ID bits.
    if (replacing) {
        // Best effort: only root may hand the file back to another owner.
        [[maybe_unused]] int ignored = ::fchown(fd, old.st_uid, old.st_gid);
        ::fchmod(fd, old.st_mode & 07777);
    }
    // The bytes must reach the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (::fsync(fd) != 0) abandon(errno, "");
    int closing = fd;
    // Cleared before closing, so that abandon does not close the same descriptor twice.
    fd = -1;
    if (::close(closing) != 0) abandon(errno, "");
    return temp;
}

void SyncFolderOf(const std::string& path) {
    // Makes renames and removals durable. Not every file system can sync a folder.
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void ReplaceWithTemporary(const std::string& temp, const std::string& path, bool sync) {
    const std::string targetName = AtomicTarget(path);
    if (::rename(temp.c_str(), targetName.c_str()) != 0) {
        int code = errno;
        ::unlink(temp.c_str());
        Fail(path, "cannot replace it: " + SystemErrorText(code));
    }
    if (sync) SyncFolderOf(targetName);
}

} // namespace fw
