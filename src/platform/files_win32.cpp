#include "platform/files.h"

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace fw {

// No inode here: size and write time tell a change.
TFileStamp FileStampOf(const std::string& path) {
    TFileStamp stamp;
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) return stamp;
    auto size = fs::file_size(path, ec);
    auto modified = fs::last_write_time(path, ec);
    if (ec) return stamp;
    stamp.Exists = true;
    stamp.Size = size;
    stamp.ModifiedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    return stamp;
}

bool ChangedLately(const TFileStamp& stamp) {
    using namespace std::chrono;
    int64_t now = duration_cast<nanoseconds>(fs::file_time_type::clock::now().time_since_epoch()).count();
    return stamp.Exists && now - stamp.ModifiedNs < 2'000'000'000;
}

std::string ExecutablePath() {
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    return std::string(buffer, length);
}

std::string ExecutableName(const std::string& stem) { return stem + ".exe"; }

} // namespace fw
