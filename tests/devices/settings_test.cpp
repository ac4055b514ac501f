// Every device module's settings: read back as saved, unreadable parts to their defaults, kept
// through a desktop file, and the settings stored desktops of older module names hand over.

#include <filesystem>
#include <fstream>

#include "devices_fixture.h"
#include "engine/desktop/text_format.h"

namespace fwdev_test {
namespace {

namespace fs = std::filesystem;

const std::string OscDefaults = "port=9000;low=0;high=1;1=/flarewave/1;2=/flarewave/2;3=/flarewave/3;4=/flarewave/4;"
                                "5=/flarewave/5;6=/flarewave/6;7=/flarewave/7;8=/flarewave/8";
const std::string MidiDefaults = "channel=0;source=;1=cc1;2=cc2;3=cc3;4=cc4;5=cc5;6=cc6;7=cc7;8=cc8";

using SettingsTest = DeviceTest;

TEST_F(SettingsTest, SettingsReadBackAsSavedAndUnreadablePartsFallBack) {
    struct Case {
        const char* file;
        const char* settings; // null: as placed from the menu
        std::string saved;
    };
    const Case cases[] = {
        {"in_osc.dll", nullptr, OscDefaults},
        {"in_osc.dll", "port=9100;low=-1.5;high=2;3=/mixer/fader3;8=", 
         "port=9100;low=-1.5;high=2;1=/flarewave/1;2=/flarewave/2;3=/mixer/fader3;4=/flarewave/4;5=/flarewave/5;"
         "6=/flarewave/6;7=/flarewave/7;8="},
        // An unreadable port, a range that is no number, an address without "/" and an output
        // that does not exist: each keeps its default, the rest is read.
        {"in_osc.dll", "port=70000;low=x;high=127;1=fader;9=/x;2=/b", 
         "port=9000;low=0;high=127;1=/flarewave/1;2=/b;3=/flarewave/3;4=/flarewave/4;5=/flarewave/5;"
         "6=/flarewave/6;7=/flarewave/7;8=/flarewave/8"},
        {"in_osc.dll", "garbage", OscDefaults},
        {"in_midi.dll", nullptr, MidiDefaults},
        {"in_midi.dll", "channel=10;source=nanoKONTROL2;1=note36;2=off;8=cc127",
         "channel=10;source=nanoKONTROL2;1=note36;2=off;3=cc3;4=cc4;5=cc5;6=cc6;7=cc7;8=cc127"},
        {"in_midi.dll", "channel=17;1=cc128;2=note-1;3=pitch;4=note0",
         "channel=0;source=;1=cc1;2=cc2;3=cc3;4=note0;5=cc5;6=cc6;7=cc7;8=cc8"},
        {"in_wavein.dll", nullptr, ",1024,100,300"},
        {"in_wavein.dll", ",4096", ",4096,100,300"},
        {"in_wavein.dll", "USB Audio: Device (hw;1;0),512,250,1200", "USB Audio: Device (hw;1;0),512,250,1200"},
        {"in_wavein.dll", ",99999,0,9", ",1024,100,300"},
        {"in_wavein.dll", "garbage", "garbage,1024,100,300"},
        {"out_text.dll", nullptr, ",percent"},
        {"out_text.dll", "Crowd,dmx", "Crowd,dmx"},
        {"out_text.dll", "Crowd", "Crowd,percent"},
        {"out_text.dll", "Crowd,furlongs", "Crowd,percent"},
        {"out_bands.dll", nullptr, ""},
        {"out_bands.dll", "l", "l"},
        {"out_bands.dll", "r", "r"},
        {"out_bands.dll", "left", ""},
        {"out_meters.dll", nullptr, "scale=percent;peak=1"},
        {"out_meters.dll", "scale=midi;peak=0", "scale=midi;peak=0"},
        {"out_meters.dll", "scale=;peak=2", "scale=percent;peak=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.settings ? c.settings : "(placed)"));
        fw::TModule& m = Add(c.file, c.settings);
        EXPECT_EQ(m.SaveSettings(), c.saved);
        desktop->DestroyModule(m);
    }
}

TEST_F(SettingsTest, EveryModuleIsListedInItsMenu) {
    struct Case {
        const char* file;
        fw::MenuCategory category;
        const char* group;
        const char* caption;
    };
    const Case cases[] = {
        {"in_osc.dll", fw::MenuCategory::Input, "Devices", "OSC Input"},
        {"in_midi.dll", fw::MenuCategory::Input, "Devices", "MIDI Input"},
        {"in_wavein.dll", fw::MenuCategory::Input, "Devices", "Audio Input"},
        {"out_text.dll", fw::MenuCategory::Output, "Displays", "Big Text"},
        {"out_bands.dll", fw::MenuCategory::Output, "Displays", "Bands"},
        {"out_meters.dll", fw::MenuCategory::Output, "Displays", "Meter Bank"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_NE(catalog->FindExternal(c.file), nullptr);
        EXPECT_EQ(MenuItemsOf(c.file, c.category), (std::vector<fwtest::MenuItem>{{c.group, c.caption}}));
    }
}

TEST_F(SettingsTest, ADesktopFileKeepsEverySettingAndABadOneLosesNothingElse) {
    const std::pair<const char*, const char*> modules[] = {
        {"in_osc.dll", "port=9123;low=0;high=127;1=/a;2=/b;3=;4=;5=;6=;7=;8=/h"},
        {"in_midi.dll", "channel=3;source=;1=note60;2=cc7;3=off;4=off;5=off;6=off;7=off;8=cc1"},
        {"in_wavein.dll", ",2048,150,500"},
        {"out_text.dll", "Dimmer,dmx"},
        {"out_bands.dll", "r"},
        {"out_meters.dll", "scale=512;peak=0"},
    };
    for (auto [file, text] : modules) Add(file, text);
    fs::path path = fs::temp_directory_path() / ("fwdev_settings_" + std::to_string(getpid()) + ".fwd");
    fw::SaveToFile(*desktop, path.string());
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();

    // The same file with the OSC module's settings spoilt.
    std::string spoilt = text;
    size_t at = spoilt.find("port=9123;low=0;high=127");
    ASSERT_NE(at, std::string::npos);
    spoilt.replace(at, 24, "port=;low=;;;high=zz");
    for (const std::string* file : {&text, &spoilt}) {
        SCOPED_TRACE(file == &text ? "as saved" : "spoilt");
        fw::TDesktop read(*host);
        fw::LoadFromText(read, *file);
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
        ASSERT_EQ(read.Modules().size(), std::size(modules));
        for (size_t i = 0; i < std::size(modules); ++i) {
            std::string expected = modules[i].second;
            if (file == &spoilt && i == 0) expected = "port=9000;low=0;high=1;1=/a;2=/b;3=;4=;5=;6=;7=;8=/h";
            EXPECT_EQ(read.Modules()[i]->FileName(), modules[i].first);
            EXPECT_EQ(read.Modules()[i]->SaveSettings(), expected);
        }
    }
    fs::remove(path);
}

TEST_F(SettingsTest, StoredDesktopsOfFormerModuleNamesOpenOnTheseModules) {
    const std::string text =
        "Flarewave|1.0\r\n4\r\n"
        "in_waveinstereo.dll|10|10|1|||,||Line In,512\r\n"
        "out_bandsleftzoom.dll|10|200|2|||,||\r\n"
        "out_bandsrightzoom.dll|10|400|3|||,||\r\n"
        "out_bigtext.dll|200|10|4|||,||Crowd noise,dmx\r\n"
        "5\r\n\r\n\r\n\r\n\r\n\r\n0\r\n0\r\n0\r\n";
    fw::LoadFromText(*desktop, text);
    ASSERT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    const auto& m = desktop->Modules();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0]->FileName(), "in_wavein.dll");
    EXPECT_EQ(m[0]->SaveSettings(), ",4096,100,300");
    EXPECT_EQ(m[1]->FileName(), "out_bands.dll");
    EXPECT_EQ(m[1]->SaveSettings(), "l");
    EXPECT_EQ(m[2]->SaveSettings(), "r");
    EXPECT_EQ(m[3]->FileName(), "out_text.dll");
    EXPECT_EQ(m[3]->GetTitle(), "Crowd noise");
    EXPECT_EQ(m[3]->SaveSettings(), "Crowd noise,dmx");
}

} // namespace
} // namespace fwdev_test
