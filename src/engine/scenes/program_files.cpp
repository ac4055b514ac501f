/*
 * Turns programs and the program index into lines of text and back, and moves those lines to and
 * from disk. Reading goes through ReadTextLines and then ParseProgram or ParseProgramIndex;
 * writing goes through FormatProgram or FormatProgramIndex and then WriteTextLines. The functions
 * share no state, so each parser and its formatter must agree on the layout. RemoveModuleLines and
 * SetProgramHeader edit the lines directly, which keeps the parts they do not touch as they were
 * read.
 */
#include "engine/scenes/program_files.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace fw {


std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text.append(line).append("\r\n");
    return text;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code ec;
    // On some platforms a directory opens like a file and fails only on reading, so it is refused
    // here with the same message.
    if (!in || std::filesystem::is_directory(path, ec)) throw Exception("Cannot open file \"" + path + "\".");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw Exception("Cannot read file \"" + path + "\".");
    return SplitLines(text.str());
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
    WriteFileAtomically(path, JoinLines(lines));
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Exception("Cannot open file \"" + path + "\".");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw Exception("Cannot read file \"" + path + "\".");
    return bytes;
}

// The source is read completely before the target is touched, so a source that cannot be read
// leaves the target as it was.
void CopyFileAtomically(const std::string& from, const std::string& to) { WriteFileAtomically(to, ReadFileBytes(from)); }

std::string ProgramFileName(const std::string& desktopFile, const std::string& number) {
    std::string extension = number;
    // Pads but never cuts: "7" gives the extension 007, while "1234" stays 1234.
    if (extension.size() < 3) extension.insert(0, 3 - extension.size(), '0');
    return std::filesystem::path(desktopFile).replace_extension(extension).string();
}

std::string ProgramIndexFileName(const std::string& desktopFile) {
    return std::filesystem::path(desktopFile).replace_extension("fwp").string();
}

std::string CanonicalProgramNumber(const std::string& text) {
    // The digit test comes first so that signs and spaces are refused: "-1" and " 5" both give "".
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "";
    std::optional<int32_t> value = ReadDecimal<int32_t>(text);
    return value ? std::to_string(*value) : "";
}

std::string CleanName(std::string name) {
    std::replace_if(name.begin(), name.end(), [](char c) { return c == '|' || c == '\r' || c == '\n'; }, ' ');
    return name;
}

// NextToken takes each token off the front of rest, so the calls must follow the order of the
// fields. A missing or unreadable fade time becomes 0.
TProgramHeader ParseProgramHeader(const std::string& line) {
    std::string rest = line;
    TProgramHeader header;
    header.Name = NextToken(rest, '|');
    header.FadeTime = ReadDecimal<int32_t>(NextToken(rest, '|')).value_or(0);
    return header;
}

std::string ProgramNameOf(const std::vector<std::string>& lines) {
    if (lines.empty()) return DefaultProgramName;
    std::string rest = lines[0];
    return NextToken(rest, '|');
}

TProgramContent ParseProgram(const std::vector<std::string>& lines) {
    TProgramContent content;
    if (lines.empty()) return content;
    content.Header = ParseProgramHeader(lines[0]);
    size_t i = 1;
    while (i < lines.size()) {
        if (lines[i].empty()) { // the writer never leaves one here
            ++i;
            continue;
        }
        // Taking the header moves i on before the entries are read, so each round makes progress
        // even when nothing follows.
        std::string rest = lines[i++];
        TScene scene;
        scene.Name = NextToken(rest, '|');
        scene.FadeTime = ReadDecimal<int32_t>(NextToken(rest, '|')).value_or(0);
        // A header without an advance time gets -1, so the scene never advances by itself.
        scene.AdvanceTime = ReadDecimal<int32_t>(NextToken(rest, '|')).value_or(-1);
        for (; i < lines.size() && !lines[i].empty(); ++i) {
            std::string entry = lines[i];
            scene.ModuleIds.push_back(NextToken(entry, '|'));
            // What is left after the id is the data, further bars included: "5|a|b" gives id "5"
            // and data "a|b".
            scene.SceneData.push_back(std::move(entry));
        }
        if (i < lines.size()) ++i; // the terminator
        content.Scenes.push_back(std::move(scene));
    }
    return content;
}

namespace {

// Unlike CleanName this keeps "|", because the parser splits an entry only at its first bar.
std::string OneLine(std::string text) {
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

} // namespace

std::vector<std::string> FormatProgram(const std::string& name, int32_t fadeTime, const std::vector<TScene>& scenes) {
    std::vector<std::string> lines;
    lines.push_back(CleanName(name) + "|" + std::to_string(fadeTime));
    for (const TScene& scene : scenes) {
        lines.push_back(CleanName(scene.Name) + "|" + std::to_string(scene.FadeTime) + "|" +
                        std::to_string(scene.AdvanceTime));
        // An entry without data is still written as "id|", so it cannot be mistaken for the empty
        // line that ends the scene.
        for (size_t k = 0; k < scene.ModuleIds.size(); ++k)
            lines.push_back(CleanName(scene.ModuleIds[k]) + "|" +
                            OneLine(k < scene.SceneData.size() ? scene.SceneData[k] : std::string()));
        // Written for a scene without modules too; otherwise the next scene's header would be read
        // as one of its entries.
        lines.emplace_back();
    }
    return lines;
}

bool RemoveModuleLines(std::vector<std::string>& lines, const std::string& moduleId) {
    bool removed = false;
    size_t i = 1;
    while (i < lines.size()) {
        if (lines[i].empty()) {
            ++i;
            continue;
        }
        // Skipped without comparing, so a scene whose name equals the module id keeps its header.
        ++i; // the scene header
        while (i < lines.size() && !lines[i].empty()) {
            std::string rest = lines[i];
            if (NextToken(rest, '|') == moduleId) {
                // i stays, because the erase moves the next line into this position.
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            } else {
                ++i;
            }
        }
    }
    return removed;
}

void SetProgramHeader(std::vector<std::string>& lines, const std::string& name, const std::string& rest) {
    // A bar in the name would push the fade time into another field, so "A|B" is stored as "A B".
    // The rest keeps its bars, so what ProgramHeaderRest returned can be put back behind a new
    // name.
    std::string line = CleanName(name) + "|" + OneLine(rest);
    if (lines.empty())
        lines.push_back(std::move(line));
    else
        lines[0] = std::move(line);
}

std::string ProgramHeaderRest(const std::vector<std::string>& lines) {
    if (lines.empty()) return "";
    size_t bar = lines[0].find('|');
    return bar == std::string::npos ? "" : lines[0].substr(bar + 1);
}

std::vector<std::string> ParseProgramIndex(const std::vector<std::string>& lines) {
    std::vector<std::string> numbers;
    // Starts at 1 to match the empty line FormatProgramIndex puts first. The lines "", "007", "7",
    // "x", "12" give "7" and "12".
    for (size_t i = 1; i < lines.size(); ++i) {
        std::string number = CanonicalProgramNumber(lines[i]);
        // Two entries of one number would share one file, and deleting either would lose both.
        if (!number.empty() && std::find(numbers.begin(), numbers.end(), number) == numbers.end())
            numbers.push_back(std::move(number));
    }
    return numbers;
}

std::vector<std::string> FormatProgramIndex(const std::vector<std::string>& programList) {
    std::vector<std::string> lines{""};
    lines.insert(lines.end(), programList.begin(), programList.end());
    return lines;
}

} // namespace fw
