// The settings reader and writer of the shipped modules.
#include "fw_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "fw_plugin.h"

namespace fwkit {
namespace {

double Power10(int decimals) { return std::pow(10.0, decimals); }

std::optional<double> ParseNumber(std::string_view text, std::chars_format format) {
    double value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value, format);
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<int32_t> ParseName(const FwSetting& s, std::string_view text) {
    for (int32_t v = s.low; v <= s.high; ++v)
        if (text == s.names[v - s.low]) return v;
    return std::nullopt;
}

// Digits with at most a point: no exponent, no blanks, and a point only where there are decimals.
std::optional<int32_t> ParseInt(const FwSetting& s, std::string_view text) {
    if (s.decimals == 0 && text.find('.') != std::string_view::npos) return std::nullopt;
    std::optional<double> number = ParseNumber(text, std::chars_format::fixed);
    if (!number) return std::nullopt;
    double stored = std::round(*number * Power10(s.decimals));
    if (stored < s.low || stored > s.high) {
        if (!s.clamp) return std::nullopt;
        stored = std::clamp<double>(stored, s.low, s.high);
    }
    return static_cast<int32_t>(stored);
}

} // namespace

std::optional<int32_t> Parse(const FwSetting& setting, std::string_view text) {
    switch (setting.kind) {
    case FW_SETTING_INT: return ParseInt(setting, text);
    case FW_SETTING_NAME: return ParseName(setting, text);
    case FW_SETTING_REAL: break;
    }
    return std::nullopt;
}

std::optional<double> ParseReal(std::string_view text) { return ParseNumber(text, std::chars_format::general); }

std::string Format(const FwSetting& s, int32_t value) {
    if (s.kind == FW_SETTING_NAME && value >= s.low && value <= s.high) return s.names[value - s.low];
    if (s.decimals <= 0) return std::to_string(value);
    const long scale = std::lround(Power10(s.decimals));
    const long magnitude = std::labs(static_cast<long>(value));
    std::string fraction = std::to_string(magnitude % scale);
    std::string text = value < 0 ? "-" : "";
    text += std::to_string(magnitude / scale);
    text += '.';
    text.append(static_cast<size_t>(s.decimals) - fraction.size(), '0');
    text += fraction;
    return text;
}

std::string FormatReal(double value) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> Split(std::string_view text, char separator, size_t count) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    if (parts.size() < count) parts.resize(count);
    return parts;
}

Items::Items(std::string_view text, char separator) {
    for (std::string_view part : Split(text, separator))
        if (size_t eq = part.find('='); eq != std::string_view::npos)
            items_.emplace_back(part.substr(0, eq), part.substr(eq + 1));
}

bool Items::Has(std::string_view key) const {
    return std::any_of(items_.begin(), items_.end(), [key](const auto& item) { return item.first == key; });
}

int32_t Items::Int(const FwSetting& setting, int32_t otherwise) const {
    return Last(setting.name, [&setting](std::string_view v) { return Parse(setting, v); }).value_or(otherwise);
}

double Items::Real(const FwSetting& setting) const {
    return Last(setting.name, ParseReal).value_or(static_cast<double>(setting.fallback));
}

Text& Text::Add(std::string_view key, std::string_view value) {
    if (!text_.empty()) text_ += ';';
    text_ += key;
    text_ += '=';
    text_ += value;
    return *this;
}

} // namespace fwkit

extern "C" const char* fw_setting_text(const char* text, char separator, const char* key, size_t* length) {
    if (!text || !key) return nullptr;
    auto value = fwkit::Items(text, separator).Last(key, [](std::string_view v) { return std::optional(v); });
    if (!value) return nullptr;
    if (length) *length = value->size();
    return value->data(); // a view into text
}

extern "C" int32_t fw_read_setting(const FwSetting* setting, const char* text) {
    return fwkit::Items(text ? text : "").Int(*setting);
}

extern "C" int32_t fw_write_setting(const FwSetting* setting, int32_t value, char* buffer, int32_t size) {
    return fwkit::CopyOut(fwkit::Text().Add(*setting, value).str(), buffer, size);
}
