/*
 * Checks how TFlarewaveSettings loads its fields from a RegistryStore, corrects them and writes
 * them back. The usual test puts a store in a temporary folder, seeds it with raw numbers and
 * constructs the settings in an inner block. Constructing loads and destroying saves, so what is
 * expected of the saved store stands after the closing brace. FieldValues turns the fields into
 * pairs of name and number for comparison, while Stored reads the store without going through the
 * settings. Outside Windows the store is a text file, which some tests write by hand or compare as
 * a whole.
 */
#include "engine/core/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <type_traits>
#include <utility>
#include <vector>

#include "../common/temp_folder.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

// Each test's own folder, named for the suite.
struct TempFolder : fwtest::TempFolder {
    TempFolder() : fwtest::TempFolder("fw-settings-") {}
};
using fwtest::ReadText;

using Values = std::vector<std::pair<std::string, uint32_t>>;
constexpr const char* Key = "Software\\Flarewave";

// WriteCreate makes the key when the store is still empty. The numbers go in without the range
// checks of the settings, so a test can store what loading has to correct. The flush comes before
// the caller constructs settings over the same store.
void Seed(const RegistryStore& store, const Values& values) {
    auto key = store.Open(Key, RegistryAccess::WriteCreate);
    for (const auto& [name, value] : values) key->WriteDword(name, value);
    key->Flush();
}

// Gives nullopt for a missing key and for every read status other than Found. A comparison with a
// number then fails, where a plain 0 could pass for a stored zero.
std::optional<uint32_t> Stored(const RegistryStore& store, const std::string& name) {
    auto key = store.Open(Key, RegistryAccess::Read);
    if (!key) return std::nullopt;
    RegistryDword read = key->ReadDword(name);
    if (read.status != RegistryDword::Status::Found) return std::nullopt;
    return read.value;
}

// The fields differ in type, so the visitor brings each to the 32 bits that are stored. The sign
// is kept: a 16-bit -1 becomes 0xffffffff, and a bool becomes 0 or 1.
uint32_t AsNumber(const TFlarewaveSettings::FieldRef& ref) {
    return std::visit([](auto* field) { return static_cast<uint32_t>(static_cast<int32_t>(*field)); }, ref);
}

// The pairs keep the order of Fields(), so comparing them with Defaults checks names and order as
// well as numbers.
Values FieldValues(TFlarewaveSettings& settings) {
    Values values;
    for (const auto& field : settings.Fields()) values.emplace_back(field.name, AsNumber(field.ref));
    return values;
}

// Every stored value with its default, in storage order.
const Values Defaults = {
    {"Interval", 10}, {"IntervalGraphics", 1}, {"LaunchPulsetap", 1}, {"ClosePulsetap", 1},
    {"LaunchUnibridge", 1}, {"CloseUnibridge", 1}, {"Splash", 1}, {"StartMinimized", 0},
    {"MinimizeToSystemTray", 0}, {"AlwaysOnTop", 0}, {"ShowTooltips", 0}, {"PaintUnpoweredLines", 1},
    {"PaintHighlightedLines", 1}, {"VisualiseDataFlow", 1}, {"VisualiseUsingAllPossibleShades", 0},
    {"DisplayValues", 512}, {"AlwaysFinishFades", 0}, {"Lock", 0}, {"ProgramManager", 1},
    {"SceneManager", 1}, {"ToolBar", 0}, {"StatusBar", 1}, {"SmallPortQuery", 0},
    {"MaxComponentModules", 200000}, {"RecoveryInterval", 30},
    {"ScriptTimeBudget", 2}, {"ScriptMemoryCap", 64}, {"Master", 100}, {"Blackout", 0},
    {"ShowLayer0", 1}, {"ShowLayer1", 0}, {"ShowLayer2", 0}, {"ShowLayer3", 0}, {"ShowLayer4", 0},
    {"ShowLayer5", 0}, {"ShowLayer6", 0}, {"ShowLayer7", 0}, {"ShowLayer8", 0}, {"ShowLayer9", 0},
};

// Loading takes these out of the store even when no field results from them, as with
// PaintPoweredLines.
const char* const LegacyNames[] = {"DisplayDataValues", "DisplayDMXValues", "ShowHiddenModules",
                                   "PaintPoweredLines"};

// With no key in the store each field keeps its default and no warning is due. The save then
// writes all of them, changed or not.
TEST(Settings, FirstStartGivesDefaultsAndSavesEveryFieldInOrder) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    {
        TFlarewaveSettings settings(store);
        EXPECT_EQ(FieldValues(settings), Defaults);
        EXPECT_TRUE(settings.Warnings().empty());
        EXPECT_EQ(store.Open(Key, RegistryAccess::Read), nullptr) << "loading must not create the key";
    }
#ifndef _WIN32
    std::string expected = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n";
    for (const auto& [name, value] : Defaults) {
        // Eight hex digits and the terminating zero: 200000 is written as 00030d40.
        char digits[9];
        std::snprintf(digits, sizeof digits, "%08x", value);
        expected += '"' + name + "\"=dword:" + digits + '\n';
    }
    // The last line break makes the blank line that ends the section. Comparing the whole text
    // also catches a value out of order or one too many.
    EXPECT_EQ(ReadText(store.Location()), expected + '\n');
#else
    // Only the numbers are compared here, not the order they were saved in.
    for (const auto& [name, value] : Defaults) EXPECT_EQ(Stored(store, name), value) << name;
#endif
}

// Each field is moved off its default first. Otherwise a field that is not saved, or not loaded,
// would fall back to the default and go unnoticed.
TEST(Settings, EveryFieldSurvivesARestart) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    Values changed;
    {
        TFlarewaveSettings settings(store);
        for (const auto& field : settings.Fields()) {
            std::visit(
                [](auto* value) {
                    using T = std::remove_pointer_t<decltype(value)>;
                    // A bool is flipped, because adding 17 would make true of both true and false.
                    // The new numbers must also stay within the ranges that loading enforces, or
                    // the restart would correct them: Interval goes from 10 to 27, inside 1 to
                    // 500.
                    if constexpr (std::is_same_v<T, bool>)
                        *value = !*value;
                    else
                        // The display scale and the master (a percent) take other values in range.
                        *value = static_cast<T>(*value == 512 ? 128 : *value == 100 ? 83 : *value + 17);
                },
                field.ref);
        }
        // Taken while the object lives; its destruction at the end of the block does the save that
        // the restart reads.
        changed = FieldValues(settings);
    }
    // An ASSERT, because the loop below indexes Defaults by the size of changed.
    ASSERT_EQ(changed.size(), Defaults.size());
    // Guards the test itself: a field left at its default would prove nothing about saving.
    for (size_t i = 0; i < changed.size(); ++i) EXPECT_NE(changed[i].second, Defaults[i].second) << changed[i].first;

    TFlarewaveSettings restarted(store);
    EXPECT_EQ(FieldValues(restarted), changed);
    // FieldValues writes and reads through the same table, so a table entry tied to the wrong
    // member could cancel out. These two members are therefore checked by name as well.
    EXPECT_FALSE(restarted.PaintUnpoweredLines);
    EXPECT_EQ(restarted.DisplayValues, 128);
}

TEST(Settings, StoredNumbersTakeTheFieldsTypes) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    // 0x00010100 is 65792; its low 16 bits are 0x0100, which is 256. The interval 499 lies just
    // inside the upper bound, so no warning is expected.
    Seed(store, {{"Interval", 499},
                 {"DisplayValues", 0x00010100u},
                 {"Lock", 2},
                 {"Splash", 0}});
    TFlarewaveSettings settings(store);
    EXPECT_EQ(settings.Interval, 499);
    EXPECT_EQ(settings.DisplayValues, 256) << "kept in 16 bits";
    EXPECT_TRUE(settings.Lock) << "any non-zero number is true";
    EXPECT_FALSE(settings.Splash);
    EXPECT_TRUE(settings.Warnings().empty());
}

// The stored number is taken as signed before it is compared with the bounds. 0xfffffffb is
// therefore -5 and goes up to 1, not down to 500 as a large unsigned number would.
TEST(Settings, IntervalsOutsideTheDialogsRangeAreBroughtIntoItWithANote) {
    struct Case {
        uint32_t stored;
        int32_t read; // for both intervals
    } cases[] = {
        {0xfffffffbu, 1}, // -5
        {0, 1},
        {0x80000000u, 1}, // the lowest 32-bit number
        {501, 500},
        {100000, 500},
        {1, 1},
        {500, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempFolder temp;
        RegistryStore store(temp.Path());
        Seed(store, {{"Interval", c.stored}, {"IntervalGraphics", c.stored}});
        {
            TFlarewaveSettings settings(store);
            EXPECT_EQ(settings.Interval, c.read);
            EXPECT_EQ(settings.IntervalGraphics, c.read);
            std::vector<std::string> notes;
            // A note is due only where the number was changed, so 1 and 500 give none. Both
            // intervals hold the same bad number, and each gets its own note, in field order.
            if (static_cast<int32_t>(c.stored) != c.read)
                for (const char* name : {"Interval", "IntervalGraphics"})
                    notes.push_back("Flarewave: registry value \"" + std::string(name) + "\" is " +
                                    std::to_string(static_cast<int32_t>(c.stored)) + ", outside 1 to 500; " +
                                    std::to_string(c.read) + " is used.");
            EXPECT_EQ(settings.Warnings(), notes);
        }
        EXPECT_EQ(Stored(store, "Interval"), static_cast<uint32_t>(c.read)) << "saved as it was used";
    }
}

// Unlike the intervals, a number below 1 is not moved to the nearest bound but replaced by the
// default: 0 and -1 (0xffffffff) both give 200000, not 1. A large number such as 5000000 is kept
// without a note.
TEST(Settings, AComponentLimitBelowOneModuleGivesTheDefaultWithANote) {
    struct Case {
        uint32_t stored;
        int32_t read;
        bool noted;
    } cases[] = {{0, 200000, true}, {0xffffffffu, 200000, true}, {1, 1, false}, {5000000, 5000000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TempFolder temp;
        RegistryStore store(temp.Path());
        Seed(store, {{"MaxComponentModules", c.stored}});
        TFlarewaveSettings settings(store);
        EXPECT_EQ(settings.MaxComponentModules, c.read);
        EXPECT_EQ(settings.Warnings(),
                  c.noted ? std::vector<std::string>{"Flarewave: registry value \"MaxComponentModules\" is " +
                                                     std::to_string(static_cast<int32_t>(c.stored)) +
                                                     ", below 1; the default 200000 is used."}
                          : std::vector<std::string>{});
    }
}

// A set DisplayDMXValues gives 256 and wins over DisplayDataValues, which gives 512; with both at
// 0 the stored DisplayValues stands, 128 in that case. ShowHiddenModules overrides ShowLayer1 even
// when it is 0: the stored 1 is read as false.
TEST(Settings, LegacyValuesAreConvertedOnceAndRemoved) {
    struct Case {
        const char* what;
        Values stored;
        int16_t displayValues;
        bool showLayer1;
        bool paintUnpoweredLines;
    };
    const Case cases[] = {
        {"DMX on", {{"DisplayDMXValues", 1}, {"DisplayValues", 512}}, 256, false, true},
        {"both on: DMX wins", {{"DisplayDataValues", 1}, {"DisplayDMXValues", 1}, {"DisplayValues", 100}}, 256,
         false, true},
        {"data values on", {{"DisplayDataValues", 1}, {"DisplayValues", 0}}, 512, false, true},
        {"both off", {{"DisplayDataValues", 0}, {"DisplayDMXValues", 0}, {"DisplayValues", 128}}, 128, false,
         true},
        {"hidden modules off", {{"ShowHiddenModules", 0}, {"ShowLayer1", 1}}, 512, false, true},
        {"hidden modules on", {{"ShowHiddenModules", 5}}, 512, true, true},
        {"powered lines unused", {{"PaintPoweredLines", 0}}, 512, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        RegistryStore store(temp.Path());
        Seed(store, c.stored);
        {
            TFlarewaveSettings settings(store);
            EXPECT_EQ(settings.DisplayValues, c.displayValues);
            EXPECT_EQ(settings.ShowLayer[1], c.showLayer1);
            EXPECT_EQ(settings.PaintUnpoweredLines, c.paintUnpoweredLines);
            // Looked up while the settings still live, so the removal has to come from loading and
            // cannot be left to the save.
            auto key = store.Open(Key, RegistryAccess::Read);
            for (const char* name : LegacyNames) EXPECT_FALSE(key->ValueExists(name)) << name << " after loading";
        }
        // The converted number is stored under the current name. With the old names gone, a later
        // start has nothing left to convert over it.
        EXPECT_EQ(Stored(store, "DisplayValues"), static_cast<uint32_t>(c.displayValues));
        auto key = store.Open(Key, RegistryAccess::Read);
        for (const char* name : LegacyNames) EXPECT_FALSE(key->ValueExists(name)) << name << " after saving";
    }
}

// The old values are converted in memory only: DisplayDMXValues gives 256 and ShowHiddenModules
// shows layer 1, yet both stay in the file.
TEST(Settings, ReadOnlyTakesTheStoreAsTheWindowWouldAndChangesNothing) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    Seed(store, {{"Interval", 20}, {"DisplayDMXValues", 1}, {"ShowHiddenModules", 1}, {"Lock", 1}});
    std::string before = ReadText(store.Location());
    {
        TFlarewaveSettings settings(store, TFlarewaveSettings::ReadOnly{});
        EXPECT_TRUE(settings.FromStore());
        EXPECT_EQ(settings.Interval, 20);
        EXPECT_TRUE(settings.Lock);
        EXPECT_EQ(settings.DisplayValues, 256);
        EXPECT_TRUE(settings.ShowLayer[1]);
        settings.Interval = 99; // must not reach the store
        // Neither this call nor the destructor at the end of the block may write.
        settings.SaveToRegistry();
    }
#ifndef _WIN32 // there the store is the registry, and the folder stays empty
    EXPECT_EQ(ReadText(store.Location()), before);
    // The empty braces are the end iterator, so this lists the whole folder: no second file may
    // appear beside the store.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(temp.Path()), {}),
              std::vector<fs::path>{store.Location()});
#endif

    TempFolder empty;
    {
        // Without a store FromStore is false, which tells defaults for want of a store from
        // settings that were read.
        TFlarewaveSettings none(RegistryStore(empty.Path()), TFlarewaveSettings::ReadOnly{});
        EXPECT_FALSE(none.FromStore());
        EXPECT_EQ(FieldValues(none), Defaults);
    }
    EXPECT_TRUE(fs::is_empty(empty.Path())) << "no store is made either";
}

#ifndef _WIN32

// Writes what Seed cannot: strings, hex values and damaged lines. The folder is made first,
// because a stream creates no folders and would fail without a word. The stream is a temporary, so
// the file is closed when the statement ends.
void WriteRegistryFile(const RegistryStore& store, const std::string& values) {
    fs::create_directories(store.Folder());
    std::ofstream(store.Location(), std::ios::binary)
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Flarewave]\n" << values;
}

// Each bad value costs only itself. The damaged line is passed over without a warning, and
// DisplayValues after it is still read: 0x64 is 100.
TEST(Settings, WrongTypeKeepsTheDefaultAndTheRestLoads) {
    TempFolder temp;
    RegistryStore store(temp.Path());
    WriteRegistryFile(store, "\"Interval\"=\"fast\"\n"
                             "\"Splash\"=dword:00000000\n"
                             "\"ShowLayer0\"=hex:00\n"
                             "this line is damaged\n"
                             "\"DisplayValues\"=dword:00000064\n");
    {
        TFlarewaveSettings settings(store);
        EXPECT_EQ(settings.Interval, 10);
        EXPECT_FALSE(settings.Splash);
        EXPECT_TRUE(settings.ShowLayer[0]);
        EXPECT_EQ(settings.DisplayValues, 100);
        EXPECT_EQ(settings.Warnings(),
                  (std::vector<std::string>{
                      "Flarewave: registry value \"Interval\" is not a 32-bit number; the default 10 is kept.",
                      "Flarewave: registry value \"ShowLayer0\" is not a 32-bit number; the default true is kept."}));
    }
    EXPECT_EQ(Stored(store, "Interval"), 10u) << "saving replaces the value of the wrong type";
}

// A folder under the file's name makes both reading and writing fail. Loading reports that once,
// not once for each value, and the destructor must get through its failed save without throwing.
TEST(Settings, UnreadableOrUnwritableStoreDoesNotStopTheProgram) {
    TempFolder temp;
    fs::create_directories(temp / "registry.reg"); // a folder where the file belongs
    {
        TFlarewaveSettings settings{RegistryStore(temp.Path())};
        EXPECT_EQ(FieldValues(settings), Defaults);
        ASSERT_EQ(settings.Warnings().size(), 1u);
        EXPECT_NE(settings.Warnings()[0].find("could not be read"), std::string::npos);
    } // the save fails too and is only reported
    EXPECT_TRUE(fs::is_directory(temp / "registry.reg"));
}

TEST(Settings, DefaultStoreFollowsConfigDirAndNoRegistryTouchesNothing) {
    TempFolder temp;
    const char* old = std::getenv("FLAREWAVE_CONFIG_DIR");
    // The text is copied because setenv may change what the pointer from getenv refers to. The
    // optional keeps an unset variable apart from one set to nothing, so the end of the test can
    // restore either.
    std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("FLAREWAVE_CONFIG_DIR", temp.Path().c_str(), 1);
    RegistryStore store(temp.Path());
    {
        TFlarewaveSettings untouched{TFlarewaveSettings::NoRegistry{}};
        untouched.Interval = 99;
        // Under NoRegistry explicit loads and saves do nothing either, so no file may appear at
        // the place the variable names.
        untouched.LoadFromRegistry();
        untouched.SaveToRegistry();
    }
    EXPECT_FALSE(fs::exists(store.Location()));
    {
        // The default constructor has to find the folder through the variable; the save at the end
        // of the block puts 42 where the separately built store looks for it.
        TFlarewaveSettings settings;
        settings.Interval = 42;
    }
    EXPECT_EQ(Stored(store, "Interval"), 42u);
    // The variable belongs to the whole process, and later tests would see the temporary folder.
    // The checks above are EXPECTs, so a failed one still gets here.
    if (saved)
        ::setenv("FLAREWAVE_CONFIG_DIR", saved->c_str(), 1);
    else
        ::unsetenv("FLAREWAVE_CONFIG_DIR");
}

#endif

} // namespace
} // namespace fw
