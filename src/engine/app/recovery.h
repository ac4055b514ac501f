#pragma once
// Recovery copies: while a show has unsaved changes the window writes the whole show, now and
// then, into a folder of its own below the settings folder. A run that ends cleanly removes
// it; the next start finds the copies of runs that did not and offers them back.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_set.h"

namespace fw {

struct TRecoveryCopy {
    std::string Folder;
    std::string Show;       // the desktop file the copy belongs to; empty for one never saved
    int64_t SavedAt = 0;    // seconds since the epoch
    int CurrentProgram = 0; // the program the copy's scenes belong to
    unsigned long Process = 0;
    std::string DesktopFile() const;
};

// The folder below the settings folder that holds every instance's copy.
std::string RecoveryRoot(const std::string& settingsFolder);

// Copies of instances that no longer run, newest first. A copy older than its show's desktop
// file (the show was saved since, by another run) is removed instead.
std::vector<TRecoveryCopy> FindRecoveryCopies(const std::string& settingsFolder);
void RemoveRecoveryFolder(const std::string& folder);

// Writes this instance's copies on a thread of its own, so a slow disk never holds the pass.
class TRecoveryWriter {
public:
    explicit TRecoveryWriter(std::string folder);
    ~TRecoveryWriter();
    TRecoveryWriter(const TRecoveryWriter&) = delete;
    TRecoveryWriter& operator=(const TRecoveryWriter&) = delete;

    const std::string& Folder() const { return folder_; }
    // Queues the show's files; a write not begun yet is replaced by this one.
    void Write(std::vector<TFileBytes> files, const std::string& show, int currentProgram);
    // Waits until every queued write is on disk; gives the last failure, empty for none.
    std::string Flush();
    // Waits for the writer, then removes the copy.
    void Remove();

private:
    void Run();

    std::string folder_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::optional<std::vector<TFileBytes>> pending_;
    bool busy_ = false;
    bool stop_ = false;
    std::string error_;
    std::thread thread_;
};

} // namespace fw
