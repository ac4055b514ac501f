/*
 * Writes a desktop as lines of text and builds one back from them. Both directions depend on
 * position: links name their target by its place in the module list, and every output has a line
 * even when unlinked, so writer and reader must step through the same number of lines. Reading
 * makes all modules first and connects them afterwards, because a link may point to a module
 * further down. Damage found on the way is told to the user and ends the reading with false.
 */
#include "engine/desktop/text_format.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/module_line.h"
#include "engine/desktop/ports.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace fw {
namespace {

// Gives false, so a reader can report the damage and leave in one statement.
bool Corrupt(const TDesktop& desktop, const char* what) {
    desktop.Host().Tell("Error", std::string("Corrupt file: ") + what);
    return false;
}

// An unreadable number counts as 0: as the module count it ends the reading with nothing made, as
// an output count it means that no link lines follow.
int NumberOrZero(const std::string& text) { return ReadDecimal<int>(text).value_or(0); }

// The module the desktop is asked to leave out (SkipModuleId): its line's id field.
bool Skipped(const TDesktop& desktop, const std::string& line) {
    if (desktop.SkipModuleId.empty()) return false;
    std::string rest = line;
    // NextToken takes its token off the front of the string, hence the copy in rest. Three fields
    // are dropped and the fourth is compared: "a|b|c|1002|..." gives "1002".
    for (int field = 0; field < 3; ++field) NextToken(rest, '|');
    return NextToken(rest, '|') == desktop.SkipModuleId;
}

std::string LossWarning(const std::vector<std::string>& losses) {
    std::string text = "The desktop was saved, but its text form cannot keep these modules as they are:\r\n";
    for (const std::string& loss : losses) text += loss + "\r\n";
    return text + "A title cannot hold \"|\", \",\", a line break or blanks at its ends there, and settings\r\n"
                  "cannot hold \"|\" or a line break. These parts will read back changed.";
}


} // namespace


std::string BuildModuleLines(const TDesktop& desktop, bool selectionOnly, bool withIds,
                             std::vector<std::string>* losses) {
    std::string text;
    std::string loss;
    for (const TModule* module : selectionOnly ? desktop.Selection() : desktop.Modules()) {
        text += ModuleToLine(*module, withIds, losses ? &loss : nullptr) + "\r\n";
        // Without a losses list the module writer gets no loss string to fill, so loss stays empty
        // here and the null list is never touched.
        if (!loss.empty())
            losses->push_back("\"" + module->GetTitle() + "\" (" + module->FileName() + "): " + loss);
    }
    return text;
}

std::string DesktopToText(const TDesktop& desktop, std::vector<std::string>* warnings) {
    const std::vector<TModule*>& modules = desktop.Modules();
    std::vector<std::string> losses;
    std::string text = std::string(DesktopTextTag) + "\r\n" + std::to_string(modules.size()) + "\r\n";
    // Every module line ends in CR LF already and an empty desktop still has its (empty) line 3.
    // Nothing else is trimmed, so the last module keeps the blanks its settings end with.
    text += modules.empty() ? "\r\n" : BuildModuleLines(desktop, false, true, &losses);

    bool lostLink = false;
    for (TModule* module : modules) {
        // A module with two outputs, the first linked to input 3 of the module at position 1,
        // gives the lines "2", "1|3" and an empty one.
        text += std::to_string(module->OutputCount()) + "\r\n";
        for (int k = 1; k <= module->OutputCount(); ++k) {
            const TOutput& output = module->Output(k);
            if (output.IsLinked()) {
                // The position is the one in Modules, the order in which the module lines were
                // written above. A target not found there leaves the output's line empty, which
                // reads back as unlinked.
                int target = desktop.IndexOfModule(*output.TargetModule());
                if (target >= 0)
                    text += std::to_string(target) + "|" + std::to_string(output.TargetInput());
                else
                    lostLink = true;
            }
            // Written for unlinked outputs too: the reader counts lines, and one missing here
            // would shift every block after it.
            text += "\r\n";
        }
    }
    if (warnings) {
        if (lostLink) warnings->push_back("There was a problem with saving the file,\r\nsome information may be lost!");
        if (!losses.empty()) warnings->push_back(LossWarning(losses));
    }
    return text;
}

void SaveToFile(TDesktop& desktop, const std::string& path) {
    std::vector<std::string> warnings;
    // Written beside the old file and renamed over it: a crash never leaves half a desktop.
    WriteFileAtomically(path, DesktopToText(desktop, &warnings));
    for (const std::string& warning : warnings) desktop.Host().Tell("Warning", warning);
}

bool LoadFromFile(TDesktop& desktop, const std::string& path) {
    std::error_code ec;
    std::ifstream in;
    // On some platforms a directory opens like a file and only fails when read, so it is ruled out
    // first. With ec the test does not throw; if it fails, the open below decides.
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw Exception("Cannot open file \"" + path + "\".");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw Exception("Cannot read file \"" + path + "\".");
    return LoadFromText(desktop, bytes.str());
}

bool LoadFromText(TDesktop& desktop, const std::string& text) {
    // Both are scope objects: their destructors run at every return and on every exception,
    // hidden's before stopped's.
    TStoppedClock stopped(desktop.Host().Clock);
    THiddenView hidden(desktop);

    const std::vector<std::string> lines = SplitLines(text);
    // The size checks come before lines[0] and lines[1] are used, so their order matters.
    if (lines.empty()) return Corrupt(desktop, "file is empty!");
    if (lines.size() == 1) return Corrupt(desktop, "invalid line count!");
    if (lines[0] != DesktopTextTag) return Corrupt(desktop, "invalid file format!");
    int count = NumberOrZero(lines[1]);
    if (count <= 0) return true;

    // Positions in the link section count the modules of this file, whatever the desktop held.
    std::vector<TModule*> read;
    // Nothing is sized from count in advance: a count far too large just runs out of lines and is
    // reported, with the modules made so far left in place.
    for (size_t i = 0; i < static_cast<size_t>(count); ++i) {
        if (i + 2 >= lines.size()) return Corrupt(desktop, "missing module specification!");
        // A left-out module still takes its place in read, as a null, so the positions stored in
        // the links keep pointing at the right modules.
        read.push_back(Skipped(desktop, lines[i + 2]) ? nullptr
                                                      : &ReadModuleLine(lines[i + 2], desktop, true, false, 0, 0));
    }

    // The first link block follows the tag, the count and the module lines: with two modules it
    // starts at lines[4].
    size_t pos = read.size() + 2;
    for (TModule* module : read) {
        if (pos >= lines.size()) return Corrupt(desktop, "missing module link specification!");
        int outputs = NumberOrZero(lines[pos]);
        // k is wider than outputs, so counting past the largest int cannot overflow.
        for (int64_t k = 1; k <= outputs; ++k) {
            // pos stands on the block's count line at first and on its last output line after the
            // loop; the step below the loop then reaches the next block's count.
            if (++pos >= lines.size()) return Corrupt(desktop, "missing module output link specification!");
            const std::string& line = lines[pos];
            // Skipped before the output count is compared, so a block may list more outputs than
            // the module has as long as the extra lines are empty.
            if (line.empty()) continue;
            std::string rest = line;
            std::string targetText = NextToken(rest, '|');
            std::string inputText = NextToken(rest, '|');
            std::optional<int> target = ReadDecimal<int>(targetText), input = ReadDecimal<int>(inputText);
            if (!target || !input) return Corrupt(desktop, "invalid module output link specification!");
            if (!module) continue; // left out: so are its links
            if (module->OutputCount() < k)
                return Corrupt(desktop, "the module contains specifications for more output links than exist in the module!");
            // A target outside the list drops this one link and the reading goes on, unlike a line
            // whose numbers cannot be read.
            if (*target < 0 || static_cast<size_t>(*target) >= read.size()) continue;
            TModule* to = read[static_cast<size_t>(*target)];
            // Taken as stored, without the cycle check; a second link into one input wins.
            if (to && *input >= 1 && *input <= to->InputCount()) module->Output(static_cast<int>(k)).Connect(to, *input);
        }
        ++pos;
    }
    return true;
}

} // namespace fw
