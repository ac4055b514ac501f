// What the device modules share: the menu entry, the record, the show and hide exports,
// settings texts of "key=value" items, and the display scales. Each module stays a library of
// its own; these helpers are compiled into each.
#pragma once

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "fw_plugin.h"

namespace fwdev {

constexpr int Full = 5119;

// Built with the program's Qt, every device module has a view in the details window.
#ifdef FWDEV_VIEW
constexpr bool HasView = true;
#else
constexpr bool HasView = false;
#endif

inline int32_t CopyOut(std::string_view text, char* buffer, int32_t size) {
    return fw_copy_text(text.data(), text.size(), buffer, size);
}

// The instance of module type T behind a record; T holds its record in `rec`.
template <typename T> T* Of(TModuleRecord* rec) { return static_cast<T*>(rec->Data); }

// create: a new instance with its record in the default layout, or null without memory.
template <typename T>
T* New(void* panel, const char* name, int32_t inputs, const char* inputNames, int32_t outputs,
       const char* outputNames) {
    T* m = new (std::nothrow) T;
    if (m) fw_fill_record(&m->rec, panel, name, inputs, inputNames, outputs, outputNames, m, HasView);
    return m;
}

// create for a module that needs nothing more than New.
template <typename T>
TModuleRecord* Create(void* panel, const char* name, int32_t inputs, const char* inputNames, int32_t outputs,
                      const char* outputNames) {
    T* m = New<T>(panel, name, inputs, inputNames, outputs, outputNames);
    return m ? &m->rec : nullptr;
}

// action of a display: what arrived at an input (from 1) is kept as its level; nothing goes out.
template <size_t N> uint8_t TakeLevel(std::array<uint16_t, N>& levels, int32_t input, const FwValue* values) {
    if (input >= 1 && input <= static_cast<int32_t>(N)) levels[static_cast<size_t>(input - 1)] = fw_mean_level(values);
    return 0;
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

// show and hide for a module type T whose view the module's own ShowView(T&, window) makes and
// keeps in T::view; without the program's Qt the module has no view and both do nothing.
#ifdef FWDEV_VIEW
#define FWDEV_VIEW_EXPORTS(T)                                                                   \
    FW_EXPORT void FW_CALL show(TModuleRecord* rec, void* window) {                              \
        T* m = fwdev::Of<T>(rec);                                                                \
        if (!m->view) m->view = ShowView(*m, window);                                            \
    }                                                                                            \
    FW_EXPORT void FW_CALL hide(TModuleRecord* rec) {                                            \
        T* m = fwdev::Of<T>(rec);                                                                \
        fwext::DeleteView(m->view);                                                              \
        m->view = nullptr;                                                                       \
    }
#else
#define FWDEV_VIEW_EXPORTS(T)                                                                   \
    FW_EXPORT void FW_CALL show(TModuleRecord*, void*) {}                                        \
    FW_EXPORT void FW_CALL hide(TModuleRecord*) {}
#endif
