// What every live module shares: its menu entry, its settings text read back as written, and bad
// text read back to defaults field by field, with nothing else lost.

#include <string>

#include "live_fixture.h"

namespace livetest {
namespace {

// Builds the text that a Flash Keys module with nothing set must save, for keys 1 to 8. The key
// code is '0' + k, so the first group is "k1=49;m1=momentary;l1=5119" and the last one starts with
// "k8=56". The ";" goes before each group but the first, because the result is compared whole with
// what SaveSettings returns.
std::string FlashDefaults() {
    std::string text;
    for (int k = 1; k <= 8; ++k)
        text += (k > 1 ? ";" : "") + std::string("k") + std::to_string(k) + "=" + std::to_string('0' + k) + ";m" +
                std::to_string(k) + "=momentary;l" + std::to_string(k) + "=5119";
    return text;
}

// One row per module file. The listing test uses the fields down to scenes, the settings tests the
// texts after it. The texts are compared as whole strings, so their items must stand in the order
// the module writes them.
struct ModuleCase {
    const char* file;
    fw::MenuCategory category;
    const char* group;
    const char* caption;
    int inputs, outputs;
    bool scenes;
    std::string defaults;              // saved by a module placed from a menu
    std::string kept;                  // read and written back unchanged
    std::string bad, readBack;         // bad text, and what it reads back as
};

// In a readBack text a field that the bad text leaves out is at its default, not at its value from
// kept: the fader bank's f8 goes from 17 to 0. Items without "=" or with an unknown key, such as
// "x" and "f9=3", change nothing.
const ModuleCase Cases[] = {
    {"in_faders.dll", fw::MenuCategory::Input, "Controls", "Fader Bank", 0, 8, true,
     "f1=0;f2=0;f3=0;f4=0;f5=0;f6=0;f7=0;f8=0", "f1=5119;f2=0;f3=1;f4=2560;f5=0;f6=0;f7=4000;f8=17",
     "f1=9999;f3=12;x;f9=3;f4=-1;f5=77", "f1=0;f2=0;f3=12;f4=0;f5=77;f6=0;f7=0;f8=0"},
    {"in_flashkeys.dll", fw::MenuCategory::Input, "Controls", "Flash Keys", 0, 8, false, FlashDefaults(),
     [] {
         // Built from the defaults by a lambda called on the spot, so that only the first key's
         // group differs. The 26 characters replaced are exactly that group; its replacement may
         // have another length.
         std::string t = FlashDefaults();
         t.replace(t.find("k1=49;m1=momentary;l1=5119"), 26, "k1=81;m1=toggle;l1=2000");
         return t;
     }(),
     "k1=300;m1=latch;l1=2000;k2=;m2=toggle", [] {
         // Of the bad text only l1=2000 and m2=toggle can be read. The code 300, the mode "latch"
         // and the empty k2 leave their fields at the defaults.
         std::string t = FlashDefaults();
         t.replace(t.find("l1=5119"), 7, "l1=2000");
         t.replace(t.find("m2=momentary"), 12, "m2=toggle");
         return t;
     }()},
    {"in_oscillator.dll", fw::MenuCategory::Input, "Generators", "Oscillator", 0, 8, false,
     "wave=sine;rate=0.500;depth=100;spread=0;width=50", "wave=triangle;rate=2.250;depth=40;spread=360;width=12",
     "wave=cosine;rate=2.5;depth=101;spread=90;width=0", "wave=sine;rate=2.500;depth=100;spread=90;width=50"},
    {"in_beatclock.dll", fw::MenuCategory::Input, "Controls", "Beat Clock", 0, 2, false,
     "bpm=120.00;key=84;pulse=100", "bpm=98.50;key=32;pulse=250", "bpm=12;key=300;pulse=20;bpm=1e3",
     "bpm=120.00;key=84;pulse=20"},
    {"p_beatclock.dll", fw::MenuCategory::Process, "Time", "Beat Clock (tap input)", 1, 2, false,
     "bpm=120.00;key=84;pulse=100", "bpm=300.00;key=0;pulse=10", "garbage", "bpm=120.00;key=84;pulse=100"},
    {"p_scaleoffset.dll", fw::MenuCategory::Process, "Levels", "Scale and Offset", 1, 1, false,
     "gain=100;offset=0", "gain=250;offset=-300", "gain=abc;offset=7", "gain=100;offset=7"},
    {"p_merge.dll", fw::MenuCategory::Process, "Mixing", "Merge", 4, 1, false, "mode=max", "mode=sum",
     "mode=Sum", "mode=max"},
    {"p_delay.dll", fw::MenuCategory::Process, "Time", "Delay", 1, 1, false, "delay=500", "delay=10000",
     "delay=10001", "delay=500"},
    {"p_smooth.dll", fw::MenuCategory::Process, "Time", "Smoothing", 1, 1, false, "rise=200;fall=200",
     "rise=0;fall=3000", "rise=-5;fall=40;rise", "rise=200;fall=40"},
    {"p_gate.dll", fw::MenuCategory::Process, "Levels", "Threshold / Gate", 1, 1, false,
     "mode=gate;threshold=2560;hysteresis=100", "mode=switch;threshold=1000;hysteresis=0",
     "threshold=5120;mode=switch;hysteresis= 5", "mode=switch;threshold=2560;hysteresis=100"},
};

using SettingsTest = LiveTest;

TEST_F(SettingsTest, EveryModuleIsListedInItsGroupWithItsPins) {
    for (const ModuleCase& c : Cases) {
        SCOPED_TRACE(c.file);
        ExpectListed({c.file, c.category, c.group, c.caption});
        // A fatal failure inside a helper ends only the helper, so the test has to ask for it and
        // stop itself.
        if (HasFatalFailure()) return;
        fw::TModule& m = Add(c.file);
        EXPECT_EQ(m.InputCount(), c.inputs);
        EXPECT_EQ(m.OutputCount(), c.outputs);
        EXPECT_EQ(m.TakesPartInScenes(), c.scenes);
#ifdef LIVE_HAS_VIEWS
        EXPECT_TRUE(m.HasSettings());
#else
        EXPECT_FALSE(m.HasSettings()); // no view to show
#endif
    }
}

TEST_F(SettingsTest, SettingsReadBackAsWrittenAndBadTextGivesDefaultsFieldByField) {
    for (const ModuleCase& c : Cases) {
        SCOPED_TRACE(c.file);
        fw::TModule& placed = Add(c.file);
        EXPECT_EQ(placed.SaveSettings(), c.defaults);
        EXPECT_EQ(Add(c.file, c.kept.c_str()).SaveSettings(), c.kept);
        // An empty text must give the same result as no text at all, which is how the module above
        // was placed.
        EXPECT_EQ(Add(c.file, "").SaveSettings(), c.defaults);
        // Read over other settings: a bad field falls back to its default, a good one is taken.
        fw::TModule& m = Add(c.file, c.kept.c_str());
        // The module already holds the kept values here, which shows that a bad field goes to its
        // default and not to its earlier value: Scale and Offset with gain=250 reads "gain=abc"
        // and saves gain=100.
        m.OpenSettings(c.bad);
        EXPECT_EQ(m.SaveSettings(), c.readBack);
    }
}

TEST_F(SettingsTest, ATextOfTheWrongFormatsIsReadAsDefaults) {
    // Text that another version or a hand edit might leave: separators of another kind, a line end.
    for (const char* text : {"gain=50,offset=7", "gain = 50", "\r\ngain=50", "=50;=", ";;;", "gain=5O"}) {
        SCOPED_TRACE(text);
        // None of these yields a readable item. In "gain=50,offset=7" the whole rest after the
        // first "=" is the value, blanks and line ends count as part of the key, and the last text
        // ends in a letter O, not a zero.
        EXPECT_EQ(Add("p_scaleoffset.dll", text).SaveSettings(), "gain=100;offset=0");
    }
    // The last readable gain counts, and the saved order is the module's own, not that of the
    // text.
    EXPECT_EQ(Add("p_scaleoffset.dll", "offset=-20;gain=50;gain=60").SaveSettings(), "gain=60;offset=-20");
}

} // namespace
} // namespace livetest
