#pragma once
// What the two forms of the atomic writer share.

#include <filesystem>
#include <string>

namespace fw::atomic_file {

[[noreturn]] void Fail(const std::string& path, const std::string& reason);

// A name beside the target that no other writer uses: process id plus a counter, and the
// caller creates it exclusively, so a stale temporary of a killed process is stepped over.
std::string TemporaryName(const std::filesystem::path& target, unsigned long processId);

inline constexpr int MaxAttempts = 100;

} // namespace fw::atomic_file
