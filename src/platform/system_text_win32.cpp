#include "platform/system_text.h"

#include <windows.h>

namespace fw {
namespace {

// Through UTF-16, the one form both code pages convert to.
std::string Recode(const std::string& text, UINT from, UINT to) {
    if (text.empty()) return text;
    int wide = MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring w(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(from, 0, text.data(), static_cast<int>(text.size()), w.data(), wide);
    int narrow = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(narrow), '\0');
    WideCharToMultiByte(to, 0, w.data(), wide, result.data(), narrow, nullptr, nullptr);
    return result;
}

} // namespace

std::string SystemToUtf8(const std::string& text) { return Recode(text, CP_ACP, CP_UTF8); }
std::string Utf8ToSystem(const std::string& text) { return Recode(text, CP_UTF8, CP_ACP); }

} // namespace fw
