#pragma once
// File search and the program folder.

#include <cstdint>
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

// The running executable, and its folder ending with a path separator.
std::string ExecutablePath();
std::string ExecutableFolder();

// The file name of a program: "smport" is "smport.exe" on Windows.
std::string ExecutableName(const std::string& stem);

// Folder part of a path, ending with a separator ("" when there is none), and the name part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

bool FileExists(const std::string& path);

// The whole file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// What one look at a file tells of its last change: equal stamps, no change the file system
// noticed. A file that is not there, or no regular file, has the stamp of none.
struct TFileStamp {
    bool Exists = false;
    uint64_t Device = 0, Inode = 0, Size = 0;
    int64_t ModifiedNs = 0;
    bool operator==(const TFileStamp&) const = default;
};
TFileStamp FileStampOf(const std::string& path);
// File times move in ticks of a few milliseconds: a file changed within the last two seconds
// may have changed again without its stamp showing it.
bool ChangedLately(const TFileStamp& stamp);

// The lines of a text: CR LF, a lone CR and a lone LF each end one; a last line end adds no line.
std::vector<std::string> SplitLines(std::string_view text);

inline constexpr char PathSeparator =
#ifdef _WIN32
    '\\';
#else
    '/';
#endif

} // namespace fw
