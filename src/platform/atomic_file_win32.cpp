/*
 * Implements the two halves of the atomic write with Win32 calls. The first creates, fills,
 * flushes and closes a temporary; the second moves it over the target. Either one deletes the
 * temporary before throwing when its step fails.
 */
#include "platform/atomic_file.h"

#include <windows.h>

#include <filesystem>

#include "platform/atomic_file_parts.h"
#include "platform/win32_error.h"

namespace fs = std::filesystem;

namespace fw {

using atomic_file::Fail;

std::string WriteTemporaryBeside(const std::string& path, const std::string& bytes) {
    const fs::path target = AtomicTarget(path);
    std::string temp;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < atomic_file::MaxAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp = atomic_file::TemporaryName(target, GetCurrentProcessId());
        // CREATE_NEW refuses an existing name, and share mode 0 keeps others from opening the file
        // while it is written.
        file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            Fail(path, "cannot create a temporary file beside it: " + Win32ErrorText(GetLastError()));
    }
    if (file == INVALID_HANDLE_VALUE) Fail(path, "cannot create a temporary file beside it");

    // Callers build the reason text first, before CloseHandle and DeleteFileA can change the last
    // error.
    auto abandon = [&](const std::string& reason) {
        // The handle must be closed first: it was opened without delete sharing, so DeleteFileA
        // would fail.
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        DeleteFileA(temp.c_str());
        Fail(path, reason);
    };
    const char* data = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so large contents go in pieces of at most 1 GiB: 2.5
        // GiB is asked for as 1, 1 and 0.5.
        DWORD chunk = static_cast<DWORD>(left < (1u << 30) ? left : (1u << 30));
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr)) abandon(Win32ErrorText(GetLastError()));
        data += written;
        left -= written;
    }
    if (!FlushFileBuffers(file)) abandon(Win32ErrorText(GetLastError()));
    HANDLE closing = file;
    // Marked closed beforehand, so abandon does not close the handle again.
    file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(closing)) abandon(Win32ErrorText(GetLastError()));
    return temp;
}

// MOVEFILE_WRITE_THROUGH makes the rename durable; a folder cannot be flushed here.
void SyncFolderOf(const std::string&) {}

// The sync flag is ignored, as each move is written through anyway.
void ReplaceWithTemporary(const std::string& temp, const std::string& path, bool) {
    const std::string targetName = AtomicTarget(path);
    if (!MoveFileExA(temp.c_str(), targetName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD code = GetLastError();
        DeleteFileA(temp.c_str());
        Fail(path, "cannot replace it: " + Win32ErrorText(code));
    }
}

} // namespace fw
