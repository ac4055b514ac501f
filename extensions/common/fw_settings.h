/*
 * The settings of the shipped modules, declared as a table: each setting has a name, a kind, a
 * range and a default, and one reader takes them from the text save() wrote, "key=value;..."
 * (or fields by place, "a,b,c"). A setting that is absent, unreadable or out of range gets its
 * default; the others are kept. C plug-ins use the C functions, C++ ones namespace fwkit.
 */
#ifndef FLAREWAVE_FW_SETTINGS_H
#define FLAREWAVE_FW_SETTINGS_H

#include <stddef.h>
#include <stdint.h>

#include "fw_plugin.h"

typedef enum FwSettingKind {
    FW_SETTING_INT,  /* a decimal number, stored times 10^decimals and written with that many */
    FW_SETTING_NAME, /* one of names, stored as low + its index */
    FW_SETTING_REAL  /* any finite number, with an exponent if need be (C++: fwkit::Items::Real) */
} FwSettingKind;

typedef struct FwSetting {
    const char *name;
    FwSettingKind kind;
    int32_t low, high;        /* INT, NAME: the values it may have, in stored units */
    int32_t fallback;         /* the default */
    int32_t decimals;         /* INT: 2 stores 120.00 as 12000 */
    const char *const *names; /* NAME: the names of low..high */
    uint8_t clamp;            /* INT: out of range is the nearer end, not the default */
} FwSetting;

#ifdef __cplusplus
extern "C" {
#endif

/* The value of the last item of key in a text of "key=value" items cut by separator, null
   when there is none; length (when not null) gets its length. */
const char *fw_setting_text(const char *text, char separator, const char *key, size_t *length);
/* The setting in "key=value;...": the last readable item of its name, else its default. */
int32_t fw_read_setting(const FwSetting *setting, const char *text);
/* "name=value" into the host's buffer; returns its length. */
int32_t fw_write_setting(const FwSetting *setting, int32_t value, char *buffer, int32_t size);

/* destroy, open and save of a module made by fw_calloc_module as a T whose one setting, the
   FwSetting setting, it keeps in the int32_t member field. */
#define FW_ONE_SETTING_EXPORTS(T, field, setting)                                                 \
    FW_EXPORT void FW_CALL destroy(TModuleRecord *rec) { free(rec); }                             \
    FW_EXPORT void FW_CALL open(TModuleRecord *rec, const char *settings) {                       \
        ((T *)rec)->field = fw_read_setting(&(setting), settings);                                \
    }                                                                                             \
    FW_EXPORT int32_t FW_CALL save(TModuleRecord *rec, char *buffer, int32_t size) {              \
        return fw_write_setting(&(setting), ((T *)rec)->field, buffer, size);                     \
    }

#ifdef __cplusplus
}

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fwkit {

// Table entries: an INT setting (clamp: out of range is the nearer end), a NAME setting of the
// names of 0, 1, ..., a REAL setting.
constexpr FwSetting Int(const char* name, int32_t low, int32_t high, int32_t fallback, int32_t decimals = 0,
                        bool clamp = false) {
    return FwSetting{name, FW_SETTING_INT, low, high, fallback, decimals, nullptr, clamp};
}
template <size_t N> constexpr FwSetting Name(const char* name, const char* const (&names)[N], int32_t fallback = 0) {
    return FwSetting{name, FW_SETTING_NAME, 0, static_cast<int32_t>(N) - 1, fallback, 0, names, false};
}
constexpr FwSetting Real(const char* name, int32_t fallback) {
    return FwSetting{name, FW_SETTING_REAL, 0, 0, fallback, 0, nullptr, false};
}

// The value of an INT or NAME setting as text gives it, nothing when unreadable or out of range.
std::optional<int32_t> Parse(const FwSetting& setting, std::string_view text);
// A finite number, nothing when the text is none.
std::optional<double> ParseReal(std::string_view text);
// The value as settings texts write it: "120.00", "sine".
std::string Format(const FwSetting& setting, int32_t value);
// The shortest text that reads back as the same number.
std::string FormatReal(double value);

std::string_view Trim(std::string_view text);
// The parts between separators, empty ones too; at least count of them.
std::vector<std::string_view> Split(std::string_view text, char separator, size_t count = 0);

// The items of a settings text "key=value;key=value", in their order; an item without "=" is
// none. Keys and values are taken as they stand, blanks and all.
class Items {
public:
    explicit Items(std::string_view text, char separator = ';');
    // What parse makes of the last item of the key that it can read, else nothing.
    template <typename Parse> auto Last(std::string_view key, Parse parse) const -> decltype(parse(key)) {
        for (auto item = items_.rbegin(); item != items_.rend(); ++item)
            if (item->first == key)
                if (auto value = parse(item->second)) return value;
        return {};
    }
    bool Has(std::string_view key) const;
    // The setting's last readable value, else otherwise.
    int32_t Int(const FwSetting& setting, int32_t otherwise) const;
    int32_t Int(const FwSetting& setting) const { return Int(setting, setting.fallback); }
    double Real(const FwSetting& setting) const;

private:
    std::vector<std::pair<std::string_view, std::string_view>> items_;
};

// Writes "key=value;key=value".
class Text {
public:
    Text& Add(std::string_view key, std::string_view value);
    Text& Add(const FwSetting& setting, int32_t value) { return Add(setting.name, Format(setting, value)); }
    Text& AddReal(const FwSetting& setting, double value) { return Add(setting.name, FormatReal(value)); }
    const std::string& str() const { return text_; }

private:
    std::string text_;
};

} // namespace fwkit
#endif /* __cplusplus */

#endif /* FLAREWAVE_FW_SETTINGS_H */
