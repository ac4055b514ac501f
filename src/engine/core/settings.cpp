/*
 * Holds the program's settings as plain fields, filled from the registry on construction and
 * written back on destruction. Fields pairs each value name with a pointer to its member, and
 * loading, defaulting and saving all walk that list, so a setting missing from it is neither read
 * nor saved there. Loading goes in order: stored values, range checks, then values of older
 * versions, which override what was just read. A read-only object converts old values in memory
 * but writes and deletes nothing.
 */
#include "engine/core/settings.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <exception>
#include <type_traits>
#include <utility>

namespace fw {
namespace {

// Goes through int32_t so that a negative number keeps its bit pattern: -1 is stored as
// 4294967295, and Assign turns that back into -1 for a 32-bit field.
uint32_t ToDword(const TFlarewaveSettings::FieldRef& ref) {
    return std::visit(
        [](auto* field) -> uint32_t {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                return *field ? 1u : 0u;
            else
                return static_cast<uint32_t>(static_cast<int32_t>(*field));
        },
        ref);
}

// Any non-zero number is true; DisplayValues keeps the low 16 bits.
void Assign(const TFlarewaveSettings::FieldRef& ref, uint32_t value) {
    std::visit(
        [value](auto* field) {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                *field = value != 0;
            else
                *field = static_cast<T>(value);
        },
        ref);
}

void CopyValue(const TFlarewaveSettings::FieldRef& to, const TFlarewaveSettings::FieldRef& from) {
    // std::get throws bad_variant_access if the two refs hold different pointer types.
    // LoadFromRegistry passes the same position of two Fields lists, so the types match.
    std::visit([&from](auto* field) { *field = *std::get<decltype(field)>(from); }, to);
}

std::string Describe(const TFlarewaveSettings::FieldRef& ref) {
    return std::visit(
        [](auto* field) -> std::string {
            using T = std::remove_pointer_t<decltype(field)>;
            if constexpr (std::is_same_v<T, bool>)
                return *field ? "true" : "false";
            else
                return std::to_string(*field);
        },
        ref);
}

} // namespace

TFlarewaveSettings::TFlarewaveSettings() : TFlarewaveSettings(RegistryStore()) {}

TFlarewaveSettings::TFlarewaveSettings(RegistryStore store) : store_(std::move(store)) { LoadOrWarn(); }

// readOnly_ has to be set before the body runs, because LoadFromRegistry tests it to decide
// whether old values may be deleted.
TFlarewaveSettings::TFlarewaveSettings(RegistryStore store, ReadOnly) : store_(std::move(store)), readOnly_(true) {
    LoadOrWarn();
}

// Does not load, so the members keep their initial values; LoadFromRegistry uses such an object as
// its source of defaults.
TFlarewaveSettings::TFlarewaveSettings(NoRegistry) {}

// The program must start whatever the store holds.
void TFlarewaveSettings::LoadOrWarn() {
    try {
        // If this throws midway, the values assigned so far stay and the others keep their
        // defaults.
        LoadFromRegistry();
    } catch (const std::exception& e) {
        Warn(std::string("Flarewave: the settings could not be read: ") + e.what());
    }
}

TFlarewaveSettings::~TFlarewaveSettings() {
    try {
        // A destructor is noexcept by default, so an exception leaving it would end the program;
        // hence the catch-all handler as well.
        SaveToRegistry();
    } catch (const std::exception& e) {
        std::cerr << "Flarewave: the settings could not be saved: " << e.what() << '\n';
    } catch (...) {
        std::cerr << "Flarewave: the settings could not be saved.\n";
    }
}

std::vector<TFlarewaveSettings::Field> TFlarewaveSettings::Fields() {
    // The pointers refer to this object's members, so the list must not outlive it. The strings
    // are the stored value names: after a rename, the value saved under the old name is no longer
    // read.
    std::vector<Field> fields = {
        {"Interval", &Interval},
        {"IntervalGraphics", &IntervalGraphics},
        {"LaunchPulsetap", &LaunchPulsetap},
        {"ClosePulsetap", &ClosePulsetap},
        {"LaunchUnibridge", &LaunchUnibridge},
        {"CloseUnibridge", &CloseUnibridge},
        {"Splash", &Splash},
        {"StartMinimized", &StartMinimized},
        {"MinimizeToSystemTray", &MinimizeToSystemTray},
        {"AlwaysOnTop", &AlwaysOnTop},
        {"ShowTooltips", &ShowTooltips},
        {"PaintUnpoweredLines", &PaintUnpoweredLines},
        {"PaintHighlightedLines", &PaintHighlightedLines},
        {"VisualiseDataFlow", &VisualiseDataFlow},
        {"VisualiseUsingAllPossibleShades", &VisualiseUsingAllPossibleShades},
        {"DisplayValues", &DisplayValues},
        {"AlwaysFinishFades", &AlwaysFinishFades},
        {"Lock", &Lock},
        {"ProgramManager", &ProgramManager},
        {"SceneManager", &SceneManager},
        {"ToolBar", &ToolBar},
        {"StatusBar", &StatusBar},
        {"SmallPortQuery", &SmallPortQuery},
        {"MaxComponentModules", &MaxComponentModules},
        {"RecoveryInterval", &RecoveryInterval},
        {"ScriptTimeBudget", &ScriptTimeBudget},
        {"ScriptMemoryCap", &ScriptMemoryCap},
        {"Master", &Master},
        {"Blackout", &Blackout},
    };
    for (int i = 0; i < LayerCount; ++i)
        fields.push_back({"ShowLayer" + std::to_string(i), &ShowLayer[static_cast<size_t>(i)]});
    return fields;
}

void TFlarewaveSettings::Warn(std::string message) {
    std::cerr << message << '\n';
    warnings_.push_back(std::move(message));
}

void TFlarewaveSettings::LoadFromRegistry() {
    if (!store_) return;
    std::unique_ptr<RegistryKey> key = store_->Open(RegistryKeyPath, RegistryAccess::Read);
    // Without a key the initial values stand, fromStore_ is not set and no old values are looked
    // for.
    if (!key) return;

    // Has to be the NoRegistry form: the other constructors load, which would lead back here
    // without end.
    TFlarewaveSettings defaults{NoRegistry{}};
    std::vector<Field> fields = Fields();
    std::vector<Field> defaultFields = defaults.Fields();
    for (size_t i = 0; i < fields.size(); ++i) {
        RegistryDword read = key->ReadDword(fields[i].name);
        switch (read.status) {
        case RegistryDword::Status::Missing:
            break;
        case RegistryDword::Status::Found:
            Assign(fields[i].ref, read.value);
            break;
        case RegistryDword::Status::WrongType:
            CopyValue(fields[i].ref, defaultFields[i].ref);
            Warn("Flarewave: registry value \"" + fields[i].name + "\" is not a 32-bit number; the default " +
                 Describe(defaultFields[i].ref) + " is kept.");
            break;
        }
    }
    fromStore_ = true;
    ClampInterval("Interval", Interval);
    ClampInterval("IntervalGraphics", IntervalGraphics);
    CheckComponentLimit();
    // Clamped without a warning, unlike the values above: 150 becomes 100 and -5 becomes 0.
    Master = std::clamp(Master, 0, 100);

    // Read-only, the legacy values come from the key just read and none is deleted.
    if (!readOnly_) {
        // Deleting needs more than read access, so the key is closed and opened again. If that
        // yields null, the conversion is skipped and the old values remain for the next start.
        key.reset();
        key = store_->Open(RegistryKeyPath, RegistryAccess::QuerySet);
    }
    if (key) ConvertLegacyValues(*key);
}

// The configuration dialog offers 1 to 500 ms; outside that the clock spins and the load timer fails.
void TFlarewaveSettings::ClampInterval(const char* name, int32_t& interval) {
    // With limits of 1 and 500, a stored 0 becomes 1 and 800 becomes 500. The corrected value is
    // also what a later save writes.
    int32_t kept = std::clamp(interval, MinInterval, MaxInterval);
    if (kept == interval) return;
    Warn("Flarewave: registry value \"" + std::string(name) + "\" is " + std::to_string(interval) + ", outside " +
         std::to_string(MinInterval) + " to " + std::to_string(MaxInterval) + "; " + std::to_string(kept) +
         " is used.");
    interval = kept;
}

// Below one module not even a component of nothing could be placed.
void TFlarewaveSettings::CheckComponentLimit() {
    if (MaxComponentModules >= 1) return;
    Warn("Flarewave: registry value \"MaxComponentModules\" is " + std::to_string(MaxComponentModules) +
         ", below 1; the default " + std::to_string(DefaultMaxComponentModules) + " is used.");
    MaxComponentModules = DefaultMaxComponentModules;
}

// Values of older versions: each is converted once, only when its deletion succeeded, so a
// value that cannot be deleted is tried again at the next start.
void TFlarewaveSettings::ConvertLegacyValues(RegistryKey& key) {
    auto take = [this, &key](const char* name) -> std::optional<RegistryDword> {
        RegistryDword read = key.ReadDword(name);
        // Unless read-only, the value is handed back only once it is deleted; if it stayed, it
        // would be applied again at each start and override the user's later choice.
        if (read.status == RegistryDword::Status::Missing || (!readOnly_ && !key.DeleteValue(name)))
            return std::nullopt;
        return read;
    };
    auto isTrue = [](const std::optional<RegistryDword>& read) {
        return read && read->status == RegistryDword::Status::Found && read->value != 0;
    };

    if (isTrue(take("DisplayDataValues"))) DisplayValues = 512;
    // Comes second, so it wins when both old values are set and DisplayValues ends as 256. A
    // stored 0 changes nothing in either case.
    if (isTrue(take("DisplayDMXValues"))) DisplayValues = 256;
    std::optional<RegistryDword> hidden = take("ShowHiddenModules");
    // Here a stored 0 counts too and switches layer 1 off, unlike the two values above.
    if (hidden && hidden->status == RegistryDword::Status::Found) ShowLayer[1] = hidden->value != 0;
    // Removed without its content being used; a read-only object leaves it in place.
    take("PaintPoweredLines");
}

void TFlarewaveSettings::SaveToRegistry() {
    if (!store_ || readOnly_) return;
    std::unique_ptr<RegistryKey> key = store_->Open(RegistryKeyPath, RegistryAccess::WriteCreate);
    // Each field is written whether it changed or not, so after a save the key also holds defaults
    // and corrected values.
    for (const Field& field : Fields()) key->WriteDword(field.name, ToDword(field.ref));
    key->Flush();
}

} // namespace fw
