#pragma once
// Reading and writing the texts of the stored formats: tokens, bounded copies, flags, numbers.

#include <charconv>
#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// Splits text at the first separator: token gets what stands before it and text keeps what
// follows. Without a separator the token takes the whole text and the text becomes empty.
void NextToken(std::string& text, char separator, std::string& token);
std::string NextToken(std::string& text, char separator);

// Copies at most maxLength characters and a terminating zero; returns the characters copied.
int StrToBuffer(const std::string& source, char* buffer, int maxLength);

// "1" for true, "" for false.
std::string BoolToFlag(bool value);

// A number of the stored formats (desktop lines, XML, program files, ids): an optional sign,
// then decimal digits and nothing else, in the range of T. Blanks count as anything else:
// a reader that allows them trims first. Nothing when the text is no such number.
template <std::integral T> std::optional<T> ReadDecimal(std::string_view text) {
    if (!text.empty() && text.front() == '+') { // from_chars takes "-" but not "+"
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    T value{};
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end) return std::nullopt;
    return value;
}

} // namespace fw
