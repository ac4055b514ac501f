#include "platform/files.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace fw {

namespace {

bool SameLetter(char a, char b) {
    // The casts matter where char is signed: tolower is undefined for negative values other than
    // EOF.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

} // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    // Iterative wildcard match with back-tracking to the last "*".
    size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || SameLetter(mask[m], name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            // The star matches nothing at first; both positions are remembered so that it can grow
            // later.
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            // On a mismatch the last star takes one more character and matching resumes behind it.
            // With "*.dll" and "a.b.dll" it fails at "b" against "d", then grows until it holds
            // "a.b".
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& mask) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
        // loop.
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        std::string name = it->path().filename().string();
        if (MatchesMask(name, mask)) names.push_back(std::move(name));
    }
    // Directory order is unspecified. The sort compares bytes, so "B.dll" comes before "a.dll".
    std::sort(names.begin(), names.end());
    return names;
}

std::string FolderOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string NameOf(const std::string& path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // Replaces earlier contents; when the file cannot be opened, bytes stays untouched.
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        // CR LF is skipped as one line end: "a\r\n\nb" gives "a", "" and "b".
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

std::string ExecutableFolder() {
    std::string folder = fs::path(ExecutablePath()).parent_path().string();
    if (folder.empty() || folder.back() != PathSeparator) folder += PathSeparator;
    return folder;
}

} // namespace fw
