/*
 * Switches a group of files together by way of a journal. WriteFileSet writes the temporaries and
 * then the journal, and CarryOut does the renames; SettleFileSet hands a journal left behind to
 * the same CarryOut, so an interrupted switch ends like an undisturbed one. A failure before the
 * journal exists discards the temporaries, while a failed rename after it leaves the journal for
 * the next settle. Settling therefore has to come before the files are read.
 */
#include "platform/file_set.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/atomic_file.h"
#include "platform/run_program.h"


namespace fs = std::filesystem;

namespace fw {
namespace {

constexpr const char* JournalTag = "Flarewave|file set";

struct TSwitch {
    std::string Temporary;
    std::string Target;
};

// Two files give six lines: the tag, a temporary and a target for each, and "end", by which
// ReadJournal knows the text is whole.
std::string JournalText(const std::vector<TSwitch>& switches) {
    std::string text = std::string(JournalTag) + "\n";
    for (const TSwitch& s : switches) text += s.Temporary + "\n" + s.Target + "\n";
    return text + "end\n";
}

// A journal that is not whole (it never is, being written atomically, unless damaged) is no
// switch: nothing of it is carried out.
bool ReadJournal(const std::string& journal, std::vector<TSwitch>& switches) {
    std::ifstream in(journal, std::ios::binary);
    if (!in) return false;
    std::string line;
    if (!std::getline(in, line) || line != JournalTag) return false;
    // Collected apart, so that switches stays unchanged unless "end" is reached.
    std::vector<TSwitch> read;
    while (std::getline(in, line)) {
        if (line == "end") {
            switches = std::move(read);
            return true;
        }
        TSwitch s{line, ""};
        if (!std::getline(in, s.Target)) return false;
        read.push_back(std::move(s));
    }
    return false;
}

void Remove(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// This process's own id does not count as a running writer, so a settle must not overlap a write
// of the same set within one process.
bool WriterRuns(unsigned long processId) { return processId != CurrentProcessId() && ProcessRuns(processId); }

// A rename that fails keeps its temporary: the journal stays, and the next settle finishes.
void CarryOut(const std::vector<TSwitch>& switches) {
    for (const TSwitch& s : switches) {
        std::error_code ec;
        if (!fs::exists(s.Temporary, ec)) continue; // renamed before the interruption
        fs::rename(s.Temporary, s.Target, ec);
        if (ec) throw std::runtime_error("cannot write the file \"" + s.Target + "\": cannot replace it: " + ec.message());
    }
    // The renames are made durable before the callers remove the journal; the other order could
    // lose both in a crash.
    for (const TSwitch& s : switches) SyncFolderOf(s.Target);
}

} // namespace

void WriteFileSet(const std::string& journal, const std::vector<TFileBytes>& files) {
    std::vector<TSwitch> switches;
    try {
        for (const TFileBytes& file : files)
            switches.push_back({WriteTemporaryBeside(file.Path, file.Bytes), AtomicTarget(file.Path)});
        WriteFileAtomically(journal, JournalText(switches));
    } catch (...) {
        for (const TSwitch& s : switches) Remove(s.Temporary);
        throw;
    }
    // From here on the new set counts: a failure now is finished by the next settle.
    CarryOut(switches);
    Remove(journal);
    SyncFolderOf(journal);
}

bool SettleFileSet(const std::string& journal, const std::string& stem) {
    bool completed = false;
    std::error_code ec;
    if (fs::exists(journal, ec)) {
        std::vector<TSwitch> switches;
        if (ReadJournal(journal, switches)) {
            CarryOut(switches);
            completed = true;
        }
        Remove(journal);
        SyncFolderOf(journal);
    }
    fs::path folder = fs::path(journal).parent_path();
    if (folder.empty()) folder = ".";
    // With the stem "song", ".song.dat.tmp-42-0" matches the prefix; the journal's own temporaries
    // are recognised by the second name.
    const std::string prefix = "." + stem + ".", journalName = fs::path(journal).filename().string();
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        size_t tmp = name.rfind(".tmp-");
        // At 1 or less there is no target name between the leading dot and ".tmp-".
        if (tmp == std::string::npos || tmp <= 1) continue;
        if (name.compare(0, prefix.size(), prefix) != 0 && name.compare(1, journalName.size(), journalName) != 0) continue;
        unsigned long writer = 0;
        // The target's name is cut from the entry itself: in ".a.dat.tmp-42-0" tmp is 6, so
        // substr(1, 5) gives "a.dat".
        if (IsTemporaryOf(name, name.substr(1, tmp - 1), &writer) && !WriterRuns(writer))
            Remove(entry.path().string());
    }
    return completed;
}

} // namespace fw
