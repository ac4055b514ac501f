#pragma once
// Engine strings are in the system's 8-bit encoding (the ANSI code page on Windows, UTF-8
// elsewhere); XML and the window toolkit speak UTF-8.

#include <string>

namespace fw {

std::string SystemToUtf8(const std::string& text);
std::string Utf8ToSystem(const std::string& text);

} // namespace fw
