/*
 * Stores a show's recovery copy on a worker thread and finds the copies left by other processes at
 * the next start. Write adds an info file to the show's files and leaves the set in a single
 * pending slot, which Run empties and writes to disk without holding the mutex. The slot, the busy
 * and stop flags and the last error are shared under that mutex. FindRecoveryCopies later reads
 * the info files back to decide which folders to offer and which to delete.
 */
#include "engine/app/recovery.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "engine/core/text.h"
#include "platform/files.h"
#include "platform/run_program.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

constexpr const char* InfoName = "recovery.info";
constexpr const char* InfoTag = "Flarewave|recovery";

std::string JournalOf(const std::string& folder) { return (fs::path(folder) / ".recovery.journal").string(); }

// Both settle calls come before the info file is opened, so it is read only once the journal has
// been dealt with. A number that can't be read becomes 0 and the copy is still offered; only a
// missing file, a wrong tag or fewer than five lines reject it.
std::optional<TRecoveryCopy> ReadInfo(const std::string& folder) {
    SettleFileSet(JournalOf(folder), "desktop");
    SettleFileSet(JournalOf(folder), "recovery");
    std::ifstream in(fs::path(folder) / InfoName, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 5 || lines[0] != InfoTag) return std::nullopt;
    TRecoveryCopy copy;
    copy.Folder = folder;
    copy.Show = lines[1];
    copy.SavedAt = ReadDecimal<int64_t>(lines[2]).value_or(0);
    copy.CurrentProgram = ReadDecimal<int>(lines[3]).value_or(0);
    copy.Process = ReadDecimal<unsigned long>(lines[4]).value_or(0);
    return copy;
}

int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The show was saved after the copy was written (by another run): the copy is of no use.
bool SavedSince(const TRecoveryCopy& copy) {
    if (copy.Show.empty()) return false;
    std::error_code ec, ec2;
    auto show = fs::last_write_time(copy.Show, ec);
    auto info = fs::last_write_time(fs::path(copy.Folder) / InfoName, ec2);
    // Unless both times can be read the copy counts as current, so a show that was moved or
    // deleted keeps its copy. Equal times keep it too.
    return !ec && !ec2 && show > info;
}

} // namespace

std::string TRecoveryCopy::DesktopFile() const { return (fs::path(Folder) / "desktop.fwd").string(); }

std::string RecoveryRoot(const std::string& settingsFolder) { return (fs::path(settingsFolder) / "recovery").string(); }

void RemoveRecoveryFolder(const std::string& folder) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

std::vector<TRecoveryCopy> FindRecoveryCopies(const std::string& settingsFolder) {
    std::vector<TRecoveryCopy> copies;
    std::error_code ec;
    // With the error code, a recovery root that doesn't exist gives an empty range instead of an
    // exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(RecoveryRoot(settingsFolder), ec)) {
        if (!entry.is_directory(ec)) continue;
        std::optional<unsigned long> owner = ReadDecimal<unsigned long>(entry.path().filename().string());
        // The folder name is read as a process number. This process's own number doesn't count as
        // in use, since the system may hand out the number of an ended run again.
        if (owner && *owner != CurrentProcessId() && ProcessRuns(*owner)) continue; // still in use
        std::optional<TRecoveryCopy> copy = ReadInfo(entry.path().string());
        if (!copy || SavedSince(*copy)) {
            RemoveRecoveryFolder(entry.path().string());
            continue;
        }
        copies.push_back(*copy);
    }
    std::sort(copies.begin(), copies.end(), [](const auto& a, const auto& b) { return a.SavedAt > b.SavedAt; });
    return copies;
}

// The thread starts in the initializer list and uses the mutex, conditions and flags at once, so
// thread_ must stay the last member declared.
TRecoveryWriter::TRecoveryWriter(std::string folder) : folder_(std::move(folder)), thread_([this] { Run(); }) {}

TRecoveryWriter::~TRecoveryWriter() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void TRecoveryWriter::Write(std::vector<TFileBytes> files, const std::string& show, int currentProgram) {
    // The line order must match the indexes in ReadInfo: tag, show, time, program, process.
    files.push_back({(fs::path(folder_) / InfoName).string(),
                     std::string(InfoTag) + "\r\n" + show + "\r\n" + std::to_string(Now()) + "\r\n" +
                         std::to_string(currentProgram) + "\r\n" + std::to_string(CurrentProcessId()) + "\r\n"});
    {
        std::lock_guard lock(mutex_);
        pending_ = std::move(files);
    }
    wake_.notify_all();
}

std::string TRecoveryWriter::Flush() {
    std::unique_lock lock(mutex_);
    // Both tests are needed: pending_ covers a set not yet taken, busy_ one being written.
    idle_.wait(lock, [this] { return !pending_ && !busy_; });
    return error_;
}

void TRecoveryWriter::Remove() {
    {
        std::unique_lock lock(mutex_);
        // Dropping the queued set first keeps the writer from creating the folder again after it
        // is removed.
        pending_.reset();
        idle_.wait(lock, [this] { return !busy_; });
    }
    RemoveRecoveryFolder(folder_);
}

void TRecoveryWriter::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || pending_; });
        // Tests pending_ rather than stop_, so a set queued before destruction is still written.
        if (!pending_) return; // stopped with nothing left to write
        std::vector<TFileBytes> files = std::move(*pending_);
        pending_.reset();
        // Set before the lock is released, so no waiter sees an empty slot and takes the writer
        // for idle.
        busy_ = true;
        lock.unlock();
        std::string error;
        try {
            std::error_code ec;
            fs::create_directories(folder_, ec);
            SettleFileSet(JournalOf(folder_), "desktop");
            WriteFileSet(JournalOf(folder_), files);
        } catch (const std::exception& e) {
            error = e.what();
        }
        lock.lock();
        busy_ = false;
        // Assigned after every write, so a success clears an earlier failure.
        error_ = error;
        idle_.notify_all();
    }
}

} // namespace fw
