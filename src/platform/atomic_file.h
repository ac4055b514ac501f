#pragma once
// Replacing a file so that readers see either the old contents or the new ones, never a mix.

#include <string>

namespace fw {

// Writes bytes to a temporary file beside path, flushes it to the disk and renames it over
// path. A crash, a kill or a full disk leaves the old file as it was. A symbolic link at path
// is followed, and an existing file keeps its permissions. Throws std::runtime_error naming
// the file when anything fails; the temporary is removed then.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

} // namespace fw
