#pragma once
// Replacing a file so that readers see either the old contents or the new ones, never a mix.

#include <string>

namespace fw {

// Writes bytes to a temporary file beside path, flushes it to the disk and renames it over
// path. A crash, a kill or a full disk leaves the old file as it was. A symbolic link at path
// is followed, and an existing file keeps its permissions. Throws std::runtime_error naming
// the file when anything fails; the temporary is removed then.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// The two halves of WriteFileAtomically, for writers that switch several files at once.
// The file a write to path replaces (a symbolic link is followed). Throws when path names no file.
std::string AtomicTarget(const std::string& path);
// The bytes in a new temporary beside path's target, flushed to the disk; gives its path.
std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes);
// Renames the temporary over path's target (removing the temporary when that fails); with
// sync, the rename is made durable before this returns.
void ReplaceWithTemporary(const std::string& temp, const std::string& path, bool sync = true);
// Makes renames and removals in the folder of path durable.
void SyncFolderOf(const std::string& path);
// Whether fileName (no folder) is one of the temporaries the writers make beside a file named
// targetFileName; gives the process that made it.
bool IsTemporaryOf(const std::string& fileName, const std::string& targetFileName, unsigned long* processId);

} // namespace fw
