// What the device modules share: the menu entry, the record, settings texts of "key=value"
// items, and the display scales. Each module stays a library of its own; these helpers are
// compiled into each.
#pragma once

#include <flarewave/module.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace fwdev {

constexpr int Full = 5119;

inline int32_t CopyOut(std::string_view text, char* buffer, int32_t size) {
    int32_t n = static_cast<int32_t>(std::min<size_t>(text.size(), static_cast<size_t>(std::max(size, 0))));
    if (n > 0) std::memcpy(buffer, text.data(), static_cast<size_t>(n));
    return n;
}

// Fills the record with the default layout.
inline void FillRecord(TModuleRecord& rec, void* panel, const char* name, int32_t inputs, const char* inputNames,
                       int32_t outputs, const char* outputNames, void* data, bool hasSettings) {
    rec.Handle = panel;
    rec.Name = name;
    rec.HasSettings = hasSettings ? 1 : 0;
    rec.Width = rec.Height = rec.InputsTop = rec.TitleTop = rec.OutputsTop = -1;
    rec.InputCount = inputs;
    rec.OutputCount = outputs;
    rec.InputNames = inputNames;
    rec.OutputNames = outputNames;
    rec.Data = data;
    rec.LoadDesktop = nullptr;
    rec.HostCallbacks = nullptr;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
    return s;
}

// Splits at every separator; empty parts are kept.
inline std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

// A whole decimal integer within [low, high], else false.
inline bool ReadInt(std::string_view text, long low, long high, long& value) {
    text = Trim(text);
    long v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

inline bool ReadDouble(std::string_view text, double& value) {
    text = Trim(text);
    double v = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v != v) return false;
    value = v;
    return true;
}

// "key=value;key=value": calls item(key, value) for each item that has an "=".
template <typename F>
void ForEachItem(std::string_view text, F&& item) {
    for (std::string_view part : Split(text, ';')) {
        size_t eq = part.find('=');
        if (eq != std::string_view::npos) item(Trim(part.substr(0, eq)), Trim(part.substr(eq + 1)));
    }
}

// The shortest text that reads back as the same number.
inline std::string NumberText(double v) {
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, v);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

inline FwValue Clamp(long level) { return static_cast<FwValue>(std::clamp<long>(level, 0, Full)); }

inline uint16_t Mean(const FwValue* values) {
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) sum += values[i];
    return static_cast<uint16_t>((sum + FW_VALUE_COUNT / 2) / FW_VALUE_COUNT);
}

inline void Fill(FwValue* values, FwValue level) { std::fill(values, values + FW_VALUE_COUNT, level); }

// The scales on which the program shows levels as numbers.
enum class Scale { Original, Dmx, Midi, Percent };

inline const char* ScaleName(Scale s) {
    switch (s) {
    case Scale::Original: return "512";
    case Scale::Dmx: return "dmx";
    case Scale::Midi: return "midi";
    case Scale::Percent: return "percent";
    }
    return "percent";
}

inline bool ReadScale(std::string_view text, Scale& scale) {
    for (Scale s : {Scale::Original, Scale::Dmx, Scale::Midi, Scale::Percent})
        if (Trim(text) == ScaleName(s)) {
            scale = s;
            return true;
        }
    return false;
}

// The number the pins show for a level on that scale.
inline int ScaledLevel(int v, Scale s) {
    switch (s) {
    case Scale::Original: return (v + 1) / 10;
    case Scale::Dmx: return v / 20;
    case Scale::Midi: return v / 40;
    case Scale::Percent: return static_cast<int>((v + 1) / 51.2);
    }
    return v;
}

inline const char* ScaleSuffix(Scale s) { return s == Scale::Percent ? " %" : ""; }

} // namespace fwdev
