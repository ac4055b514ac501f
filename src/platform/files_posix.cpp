#include "platform/files.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace fw {

TFileStamp FileStampOf(const std::string& path) {
    TFileStamp stamp;
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return stamp;
    stamp.Exists = true;
    stamp.Device = info.st_dev;
    stamp.Inode = info.st_ino;
    stamp.Size = static_cast<uint64_t>(info.st_size);
    stamp.ModifiedNs = int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

bool ChangedLately(const TFileStamp& stamp) {
    using namespace std::chrono;
    // File times count from the system clock's epoch here.
    int64_t now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    return stamp.Exists && now - stamp.ModifiedNs < 2'000'000'000;
}

std::string ExecutablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::current_path(ec) / "flarewave";
    return exe.string();
}

std::string ExecutableName(const std::string& stem) { return stem; }

} // namespace fw
