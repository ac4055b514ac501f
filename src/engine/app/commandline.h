#pragma once
// The program's command line: switches, then an optional desktop file.

#include <string>
#include <vector>

namespace fw {

struct TCommandLine {
    bool Minimized = false;
    std::string DesktopFile; // with the program folder in front when it named no folder
};

// On POSIX an absolute path also begins with "/": an argument is a switch only when it is "/"
// followed by letters and no file of that name exists. "-m" and "--minimized" are accepted too.
TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& programFolder);

} // namespace fw
