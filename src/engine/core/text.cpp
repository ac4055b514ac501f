/*
 * Cuts tokens off stored text, copies text into fixed buffers and writes flags.
 */
#include "engine/core/text.h"

#include <algorithm>
#include <cstring>

namespace fw {

void NextToken(std::string& text, char separator, std::string& token) {
    size_t p = text.find(separator);
    if (p == std::string::npos) {
        // A moved-from string has no specified content, so it is emptied explicitly.
        token = std::move(text);
        text.clear();
    } else {
        token = text.substr(0, p);
        text.erase(0, p + 1);
    }
}

std::string NextToken(std::string& text, char separator) {
    std::string token;
    NextToken(text, separator, token);
    return token;
}

int StrToBuffer(const std::string& source, char* buffer, int maxLength) {
    size_t count = std::min(source.size(), static_cast<size_t>(std::max(maxLength, 0)));
    std::memcpy(buffer, source.data(), count);
    // The zero goes after the copied characters: buffer needs maxLength + 1 bytes, and one byte
    // even when maxLength is 0 or negative.
    buffer[count] = '\0';
    return static_cast<int>(count);
}

std::string BoolToFlag(bool value) { return value ? "1" : ""; }

} // namespace fw
