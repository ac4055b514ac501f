/*
 * Finds the file a write really replaces, names temporaries and recognises those names again. A
 * write makes the complete temporary first and only then renames it over the target. TemporaryName
 * and IsTemporaryOf must keep to the same name pattern.
 */
#include "platform/atomic_file.h"

#include <atomic>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "platform/atomic_file_parts.h"

namespace fs = std::filesystem;

namespace fw {

namespace atomic_file {

void Fail(const std::string& path, const std::string& reason) {
    throw std::runtime_error("cannot write the file \"" + path + "\": " + reason);
}

std::string TemporaryName(const fs::path& target, unsigned long processId) {
    // Atomic, so threads writing at the same time draw different numbers.
    static std::atomic<unsigned long> counter{0};
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-" + std::to_string(processId) + "-" + std::to_string(counter++);
    // Stays in the target's folder, so the later rename does not cross file systems. Process 12
    // writing a.txt first gets ".a.txt.tmp-12-0".
    return (target.parent_path() / name).string();
}

} // namespace atomic_file

namespace {

// The file a write to path replaces: the target of a symbolic link, so the link survives.
fs::path ResolveTarget(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec)) return fs::path(path);
    fs::path target = fs::weakly_canonical(path, ec);
    return ec ? fs::path(path) : target;
}

} // namespace

std::string AtomicTarget(const std::string& path) {
    const fs::path target = ResolveTarget(path);
    if (target.filename().empty()) atomic_file::Fail(path, "the path names no file");
    return target.string();
}

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
    ReplaceWithTemporary(WriteTemporaryBeside(path, bytes), path);
}

bool IsTemporaryOf(const std::string& fileName, const std::string& targetFileName, unsigned long* processId) {
    const std::string prefix = "." + targetFileName + ".tmp-";
    if (fileName.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = fileName.substr(prefix.size());
    size_t dash = rest.find('-');
    // Both numbers need a digit: "12-0" passes here, while "-0", "12" and "12-" are refused.
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size()) return false;
    // Only the first dash is exempt, so "12-0-1" fails at its second one.
    for (size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return false;
    if (processId) *processId = std::stoul(rest.substr(0, dash));
    return true;
}

} // namespace fw
