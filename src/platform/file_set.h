#pragma once
// Several files replaced as one: after a crash at any moment, the next reader finds either
// all of the old files or all of the new ones.
//
// Every new file is first written to a temporary beside its target. Then a journal naming the
// temporaries and their targets is written (atomically: once it exists, the switch is made),
// the temporaries are renamed over their targets and the journal is removed. A reader first
// settles the set: a journal left behind is carried out, temporaries without one are removed.

#include <string>
#include <vector>

namespace fw {

struct TFileBytes {
    std::string Path;
    std::string Bytes;
};

// Throws std::runtime_error naming the file and the system's reason when a file cannot be
// written; the old files are then untouched and the temporaries removed.
void WriteFileSet(const std::string& journal, const std::vector<TFileBytes>& files);

// Carries out the switch a crash interrupted (true when there was one) and removes the
// temporaries that no journal names of files in journal's folder whose names begin with
// stem and a dot. Temporaries of writers still running are left alone.
bool SettleFileSet(const std::string& journal, const std::string& stem);

} // namespace fw
