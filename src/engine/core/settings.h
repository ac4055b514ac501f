#pragma once
// The program's settings: one object for the life of the program, kept in the registry key
// Software\Flarewave and written back only when the object is destroyed.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/registry.h"

#include <flarewave/module.h>

namespace fw {

class TFlarewaveSettings {
public:
    static constexpr const char* RegistryKeyPath = "Software\\Flarewave";
    static constexpr int LayerCount = 10;
    // The range of both intervals, in ms; a stored value outside it is brought into it on reading.
    static constexpr int32_t MinInterval = 1;
    static constexpr int32_t MaxInterval = 500;
    static constexpr int32_t DefaultMaxComponentModules = 200000;

    // Tag for an object that keeps its defaults and never touches a store.
    struct NoRegistry {};
    // Tag for an object that reads the store and never writes it, for a tool that runs beside
    // the window: legacy values count as the window's next start converts them, and stay.
    struct ReadOnly {};

    // The defaults, then the current user's store.
    TFlarewaveSettings();
    // The defaults, then the given store.
    explicit TFlarewaveSettings(RegistryStore store);
    TFlarewaveSettings(RegistryStore store, ReadOnly);
    explicit TFlarewaveSettings(NoRegistry);
    // Saves to the store, unless read-only; a failure is reported on stderr.
    ~TFlarewaveSettings();
    TFlarewaveSettings(const TFlarewaveSettings&) = delete;
    TFlarewaveSettings& operator=(const TFlarewaveSettings&) = delete;

    // A value of the wrong type keeps its default and is reported; the others still load. An
    // interval outside MinInterval..MaxInterval is brought to the nearer end and reported.
    // Throws std::runtime_error when the store cannot be read at all.
    void LoadFromRegistry();
    // Throws std::runtime_error when the store cannot be written. Does nothing when read-only.
    void SaveToRegistry();

    // What loading reported, also written to stderr.
    const std::vector<std::string>& Warnings() const { return warnings_; }
    // The store held the key and it was read.
    bool FromStore() const { return fromStore_; }
    // The folder the store lives in (recovery copies and crash notes lie below it); empty for
    // an object without a store, or the user's own registry on Windows.
    std::string Folder() const { return store_ ? store_->Folder() : std::string(); }

    // Every stored field under its registry value name, in storage order (the layers last).
    using FieldRef = std::variant<int32_t*, int16_t*, bool*>;
    struct Field {
        std::string name;
        FieldRef ref;
    };
    std::vector<Field> Fields();

    int32_t Interval = 10;        // ms between processing ticks
    int32_t IntervalGraphics = 1; // least ms between two repaints of one pin's value
    bool LaunchPulsetap = true;
    bool ClosePulsetap = true;
    bool LaunchUnibridge = true;
    bool CloseUnibridge = true;
    bool Splash = true;
    bool StartMinimized = false;
    bool MinimizeToSystemTray = false;
    bool AlwaysOnTop = false;
    bool ShowTooltips = false;
    bool PaintUnpoweredLines = true;
    bool PaintHighlightedLines = true;
    bool VisualiseDataFlow = true;
    bool VisualiseUsingAllPossibleShades = false;
    int16_t DisplayValues = 512; // 0, 100, 128, 256 or 512
    bool AlwaysFinishFades = false;
    bool Lock = false; // Tools > Lock; ask DesktopLocked
    // While locked the show plays and module settings open, but nothing changes the desktop:
    // no edit, selection, link, rename or context menu, and no tooltips or pin highlights.
    bool DesktopLocked() const { return Lock; }
    bool ProgramManager = true;
    bool SceneManager = true;
    bool ToolBar = false;
    bool StatusBar = true;
    bool SmallPortQuery = false;
    // The most modules a desktop may hold with everything inside its components: a component
    // that would take it past this is refused before any of it is built.
    int32_t MaxComponentModules = DefaultMaxComponentModules;
    // Seconds between two recovery copies of unsaved work; 0: none are written.
    int32_t RecoveryInterval = 30;
    // What one call of a Lua script may take: processor time in ms and memory of its state in MB
    // (below 1 counts as 1). A script past either is stopped until it is run again.
    int32_t ScriptTimeBudget = 2;
    int32_t ScriptMemoryCap = 64;
    // The grand master in percent and the blackout: every DMX output applies them to what it
    // sends (never to pins); kept across runs like a desk's master fader.
    int32_t Master = 100;
    bool Blackout = false;
    // The master as outputs take it: 0..FW_MASTER_FULL.
    int32_t MasterLevel() const { return std::clamp(Master, 0, 100) * FW_MASTER_FULL / 100; }
    std::array<bool, LayerCount> ShowLayer{true, false, false, false, false,
                                           false, false, false, false, false};

private:
    void LoadOrWarn();
    void ConvertLegacyValues(RegistryKey& key);
    void ClampInterval(const char* name, int32_t& interval);
    void CheckComponentLimit();
    void Warn(std::string message);

    std::optional<RegistryStore> store_;
    bool readOnly_ = false;
    bool fromStore_ = false;
    std::vector<std::string> warnings_;
};

} // namespace fw
