/*
 * Takes the leading switches off the argument list, then the first argument that is no switch as
 * the desktop file; whatever follows that one is ignored.
 */
#include "engine/app/commandline.h"

#include <algorithm>
#include <cctype>

#include "platform/files.h"

namespace fw {
namespace {

bool IsSwitch(const std::string& arg) {
    if (arg == "-m" || arg == "--minimized") return true;
    // "/home/a.fwd" is no switch, because its second slash and its dot are not letters.
    if (arg.size() < 2 || arg[0] != '/') return false;
    bool letters = std::all_of(arg.begin() + 1, arg.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    return letters && !FileExists(arg);
}

bool IsMinimizeSwitch(const std::string& arg) {
    return arg == "-m" || arg == "--minimized" || arg == "/M" || arg == "/m";
}

} // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& args, const std::string& programFolder) {
    TCommandLine result;
    size_t i = 0;
    for (; i < args.size() && IsSwitch(args[i]); ++i)
        if (IsMinimizeSwitch(args[i])) result.Minimized = true;
    if (i < args.size()) {
        result.DesktopFile = args[i];
        // "show.fwd" with "/opt/fw/" gives "/opt/fw/show.fwd"; programFolder must bring its own
        // trailing separator.
        if (FolderOf(result.DesktopFile).empty()) result.DesktopFile = programFolder + result.DesktopFile;
    }
    return result;
}

} // namespace fw
