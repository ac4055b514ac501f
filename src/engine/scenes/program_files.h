#pragma once
// The program index (*.fwp) and the program files (*.000, *.001, ...) beside a desktop file.
//
// Program file, CR LF lines:
//   name|fade time
//   per scene: name|fade time|advance time, one "id|scene data" line per module, an empty line
// Index: an empty line, then one program number per line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scenes/scene.h"

namespace fw {

// Every line ended with CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// Throws fw::Exception naming the file when it cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& path);
// Replaces the file atomically; throws when it cannot.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);
// The whole file; throws fw::Exception naming it when it cannot be read.
std::string ReadFileBytes(const std::string& path);
// Copies through WriteFileAtomically, so an existing target is replaced whole or not at all.
void CopyFileAtomically(const std::string& from, const std::string& to);

// The desktop file with its extension replaced by the number, padded to three digits.
std::string ProgramFileName(const std::string& desktopFile, const std::string& number);
std::string ProgramIndexFileName(const std::string& desktopFile);

// A program number of the index: decimal digits in the 32-bit range. Gives it without leading
// zeros (so "007" and "7" are one program), or "" when the text is none.
std::string CanonicalProgramNumber(const std::string& text);
// Names stand between "|" separators on one line: "|" and line breaks become spaces.
std::string CleanName(std::string name);

// Line 1 of a program file.
struct TProgramHeader {
    std::string Name;
    int32_t FadeTime = 0;
};
TProgramHeader ParseProgramHeader(const std::string& line);
// The program name on line 1, or DefaultProgramName for a file without lines.
std::string ProgramNameOf(const std::vector<std::string>& lines);

struct TProgramContent {
    TProgramHeader Header;
    std::vector<TScene> Scenes;
};
// lines must hold at least line 1. Never loops: a header without entries or terminator, also
// as the last line, is a scene without modules; empty lines where a header belongs are skipped.
TProgramContent ParseProgram(const std::vector<std::string>& lines);
// Line breaks inside scene data would split the entry: they are written as spaces.
std::vector<std::string> FormatProgram(const std::string& name, int32_t fadeTime,
                                       const std::vector<TScene>& scenes);

// Removes every entry of the module from the scene sections; true when any was removed.
bool RemoveModuleLines(std::vector<std::string>& lines, const std::string& moduleId);
// Sets line 1 to name "|" rest; a file without lines gets one.
void SetProgramHeader(std::vector<std::string>& lines, const std::string& name, const std::string& rest);
// What follows the first "|" of line 1 (the fade time); "" when there is none.
std::string ProgramHeaderRest(const std::vector<std::string>& lines);

// The program numbers of an index: the first line dropped; entries that are no program number,
// and repeats of a number already listed, left out.
std::vector<std::string> ParseProgramIndex(const std::vector<std::string>& lines);
std::vector<std::string> FormatProgramIndex(const std::vector<std::string>& programList);

} // namespace fw
