#pragma once
// File search and the program folder.

#include <string>
#include <string_view>
#include <vector>

namespace fw {

// "*" matches any run of characters, "?" any one character. Letters match regardless of case,
// as directory masks do on Windows, so "*.dll" also finds "BASS.DLL" everywhere.
bool MatchesMask(const std::string& name, const std::string& mask);

// Names (not paths) of the regular files in folder that match mask, sorted by name.
// A missing folder gives none.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask);

// The folder of the running executable, ending with a path separator.
std::string ExecutableFolder();

// Folder part of a path, ending with a separator ("" when there is none), and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

bool FileExists(const std::string& path);

// The lines of a text: CR LF, a lone CR and a lone LF each end one; a last line end adds no line.
std::vector<std::string> SplitLines(std::string_view text);

inline constexpr char PathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

} // namespace fw
