// Every device module's settings: read back as saved, unreadable parts to their defaults, kept
// through a desktop file, and the settings stored desktops of older module names hand over.

#include <iterator>

#include "../common/temp_folder.h"
#include "devices_fixture.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"

namespace fwdev_test {
namespace {

// Places device modules with given settings text and compares what SaveSettings returns, character
// for character, so the order of the parts and the filled-in defaults are checked too. The text
// reaches the modules by several routes: directly through Add, through a text desktop saved and
// loaded again, through an XML desktop, and through a stored desktop that uses former module
// names. The constants below hold the parts that several expected strings share. The table tests
// for single settings, the menu and the desktop file leave out modules that Built does not find.
const std::string OscAddresses = "1=/flarewave/1;2=/flarewave/2;3=/flarewave/3;4=/flarewave/4;5=/flarewave/5;"
                                 "6=/flarewave/6;7=/flarewave/7;8=/flarewave/8";
// What a newly placed OSC module saves, and also what text without any known part gives. Here
// listen is local, whereas text that has a port but no listen part reads as listen=all.
const std::string OscDefaults = "port=9000;listen=local;allow=;low=0;high=1;" + OscAddresses;
// Channel 0 is also the fallback for a channel out of range: channel=17 in the cases below saves
// as channel=0.
const std::string MidiDefaults = "channel=0;source=;1=cc1;2=cc2;3=cc3;4=cc4;5=cc5;6=cc6;7=cc7;8=cc8";

using SettingsTest = DeviceTest;

// Whether this build has the module: Windows has no OSC and no MIDI input.
bool Built(const std::string& file) { return std::string(FWDEV_BUILT).find(file + " ") != std::string::npos; }

// Each part falls back on its own. In the MIDI text "channel=17;1=cc128;2=note-1;3=pitch;4=note0"
// the channel and the first three outputs return to their defaults, while note0, the lowest
// number, is kept.
TEST_F(SettingsTest, SettingsReadBackAsSavedAndUnreadablePartsFallBack) {
    struct Case {
        const char* file;
        const char* settings; // null: as placed from the menu
        std::string saved;
    };
    // The saved text is written out in full even where the input is short, because a module saves
    // every part, including those the input left out. For the audio input ",4096" becomes
    // ",4096,100,300", and in ",99999,0,9" all three numbers are replaced.
    const Case cases[] = {
        {"in_osc.dll", nullptr, OscDefaults},
        // Settings from before the choice of where to listen listened everywhere, and still do.
        {"in_osc.dll", "port=9100;low=-1.5;high=2;3=/mixer/fader3;8=",
         "port=9100;listen=all;allow=;low=-1.5;high=2;1=/flarewave/1;2=/flarewave/2;3=/mixer/fader3;4=/flarewave/4;"
         "5=/flarewave/5;6=/flarewave/6;7=/flarewave/7;8="},
        // An unreadable port, a range that is no number, an address without "/" and an output
        // that does not exist: each keeps its default, the rest is read.
        {"in_osc.dll", "port=70000;low=x;high=127;1=fader;9=/x;2=/b",
         "port=9000;listen=all;allow=;low=0;high=127;1=/flarewave/1;2=/b;3=/flarewave/3;4=/flarewave/4;5=/flarewave/5;"
         "6=/flarewave/6;7=/flarewave/7;8=/flarewave/8"},
        {"in_osc.dll", "garbage", OscDefaults},
        // One address, and a list of senders of which only the addresses count; an infinite
        // end of the range is no range.
        {"in_osc.dll", "port=9100;listen=127.0.0.2;allow=10.0.0.2, ::1 mixer.local,192.168.1.300;high=inf",
         "port=9100;listen=127.0.0.2;allow=10.0.0.2,::1;low=0;high=1;" + OscAddresses},
        {"in_osc.dll", "port=9100;listen=all;allow=", "port=9100;listen=all;allow=;low=0;high=1;" + OscAddresses},
        {"in_osc.dll", "port=9100;listen=the network", "port=9100;listen=local;allow=;low=0;high=1;" + OscAddresses},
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
        {"in_wavein.dll", "Line|In,512", ",512,100,300"}, // no name the view offers: the default input
        {"out_text.dll", nullptr, ",percent"},
        {"out_text.dll", "Crowd,dmx", "Crowd,dmx"},
        {"out_text.dll", "Crowd", "Crowd,percent"},
        {"out_text.dll", "Crowd,furlongs", "Crowd,percent"},
        {"out_text.dll", "Crowd|noise,dmx", "Crowdnoise,dmx"},
        {"out_bands.dll", nullptr, ""},
        {"out_bands.dll", "l", "l"},
        {"out_bands.dll", "r", "r"},
        {"out_bands.dll", "left", ""},
        {"out_meters.dll", nullptr, "scale=percent;peak=1"},
        {"out_meters.dll", "scale=midi;peak=0", "scale=midi;peak=0"},
        {"out_meters.dll", "scale=;peak=2", "scale=percent;peak=1"},
    };
    for (const Case& c : cases) {
        if (!Built(c.file)) continue;
        // The trace needs the null check, since a std::string cannot be built from a null pointer.
        SCOPED_TRACE(std::string(c.file) + " " + (c.settings ? c.settings : "(placed)"));
        fw::TModule& m = Add(c.file, c.settings);
        EXPECT_EQ(m.SaveSettings(), c.saved);
        // Removed before the next case, so that modules of different cases, several of them on
        // port 9100, are not on the desktop together.
        desktop->DestroyModule(m);
    }
}

TEST_F(SettingsTest, EveryModuleIsListedInItsMenu) {
    const fwtest::MenuPlace places[] = {
        {"in_osc.dll", fw::MenuCategory::Input, "Devices", "OSC Input"},
        {"in_midi.dll", fw::MenuCategory::Input, "Devices", "MIDI Input"},
        {"in_wavein.dll", fw::MenuCategory::Input, "Devices", "Audio Input"},
        {"out_text.dll", fw::MenuCategory::Output, "Displays", "Big Text"},
        {"out_bands.dll", fw::MenuCategory::Output, "Displays", "Bands"},
        {"out_meters.dll", fw::MenuCategory::Output, "Displays", "Meter Bank"},
    };
    // A module that the build lacks is skipped, not reported as missing from its menu.
    for (const fwtest::MenuPlace& place : places)
        if (Built(place.file)) ExpectListed(place);
}

TEST_F(SettingsTest, ADesktopFileKeepsEverySettingAndABadOneLosesNothingElse) {
    // Each text is already in the form its module saves, complete and in order, because the same
    // string serves as input and as expected output.
    const std::pair<const char*, const char*> all[] = {
        {"in_osc.dll", "port=9123;listen=local;allow=10.0.0.2;low=0;high=127;1=/a;2=/b;3=;4=;5=;6=;7=;8=/h"},
        {"in_midi.dll", "channel=3;source=;1=note60;2=cc7;3=off;4=off;5=off;6=off;7=off;8=cc1"},
        {"in_wavein.dll", ",2048,150,500"},
        {"out_text.dll", "Dimmer,dmx"},
        {"out_bands.dll", "r"},
        {"out_meters.dll", "scale=512;peak=0"},
    };
    std::vector<std::pair<const char*, const char*>> modules;
    // Copying keeps the order, so the OSC module, when built, is at index 0; the expectation for
    // the spoilt file relies on this.
    std::copy_if(std::begin(all), std::end(all), std::back_inserter(modules), [](auto m) { return Built(m.first); });
    for (auto [file, text] : modules) Add(file, text);
    fwtest::TempFolder folder{"fwdev-settings-"};
    fw::SaveToFile(*desktop, folder / "show.fwd");
    std::string text = fwtest::ReadText(folder / "show.fwd");

    // The same file with the OSC module's settings spoilt.
    std::string spoilt = text;
    const bool osc = Built("in_osc.dll");
    if (osc) {
        // Stops before the addresses, so these stay intact in the spoilt file and must still be
        // read after the bad parts.
        const std::string good = "port=9123;listen=local;allow=10.0.0.2;low=0;high=127";
        size_t at = spoilt.find(good);
        // Must hold before the replace: std::string::replace throws when the position is npos.
        ASSERT_NE(at, std::string::npos);
        // An empty listen part reads as local, unlike an absent one, and the unfinished address
        // leaves the allow list empty.
        spoilt.replace(at, good.size(), "port=;listen=;allow=10.0.0.;low=;;;high=zz");
    }
    // Pointers, so that comparing addresses tells which of the two texts is being read.
    for (const std::string* file : {&text, &spoilt}) {
        SCOPED_TRACE(file == &text ? "as saved" : "spoilt");
        // A fresh desktop for each text, so the module count and the indexes start from nothing.
        fw::TDesktop read(*host);
        fw::LoadFromText(read, *file);
        // The streamed front() is evaluated only when the check fails, that is, when there is a
        // message.
        EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
        ASSERT_EQ(read.Modules().size(), modules.size());
        for (size_t i = 0; i < modules.size(); ++i) {
            std::string expected = modules[i].second;
            // Only the spoilt parts return to defaults; the addresses, among them the empty ones
            // from 3 to 7, come back as saved.
            if (file == &spoilt && osc && i == 0)
                expected = "port=9000;listen=local;allow=;low=0;high=1;1=/a;2=/b;3=;4=;5=;6=;7=;8=/h";
            EXPECT_EQ(read.Modules()[i]->FileName(), modules[i].first);
            EXPECT_EQ(read.Modules()[i]->SaveSettings(), expected);
        }
    }
}

// A desktop XML file can carry what the text form cannot (a "|", a line break); such settings
// are taken as the module's view takes them, so a save as text keeps every one.
TEST_F(SettingsTest, SettingsFromXmlThatTheTextFormCannotHoldAreTakenAsTheViewTakesThem) {
    const std::pair<const char*, const char*> modules[] = {
        {"out_text.dll", "Crowd|noise,dmx"},
        {"out_text.dll", "Front\r\n    of house,midi"}, // two lines, the second indented
        {"in_wavein.dll", "USB|Audio,512,150,300"},
        {"in_wavein.dll", "Line\nIn,2048"},
    };
    // A caption loses its bar, and a line break with the indent after it becomes one space. A
    // device name with either character is dropped whole, leaving the empty name, while the
    // numbers after it are kept.
    const char* taken[] = {"Crowdnoise,dmx", "Front of house,midi", ",512,150,300", ",2048,100,300"};
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<flarewavedesktop version=\"1.0\">\r\n<modules>\r\n";
    int id = 1;
    // The settings go into the XML unescaped, so entries added above must not contain "<" or "&".
    for (auto [file, settings] : modules)
        xml += "<module id=\"" + std::to_string(id++) + "\" top=\"10\" left=\"10\">\r\n<file>" + file +
               "</file><settings>" + settings + "</settings>\r\n</module>\r\n";
    xml += "</modules>\r\n</flarewavedesktop>\r\n";
    fwtest::TempFolder folder{"fwdev-odd-"};
    fw::LoadFromXmlFile(*desktop, folder.Write("odd.xml", xml), fw::DesktopXmlRoot);
    ASSERT_EQ(desktop->Modules().size(), std::size(modules));
    for (size_t i = 0; i < std::size(modules); ++i)
        EXPECT_EQ(desktop->Modules()[i]->SaveSettings(), taken[i]) << modules[i].second;

    // Saving as text must give no warning, because the modules already hold the cleaned settings
    // and not the text from the XML.
    std::vector<std::string> warnings;
    std::string text = fw::DesktopToText(*desktop, &warnings);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    fw::TDesktop read(*host);
    fw::LoadFromText(read, text);
    ASSERT_EQ(read.Modules().size(), std::size(modules));
    for (size_t i = 0; i < std::size(modules); ++i) EXPECT_EQ(read.Modules()[i]->SaveSettings(), taken[i]);
}

TEST_F(SettingsTest, StoredDesktopsOfFormerModuleNamesOpenOnTheseModules) {
    // The count on the second line must match the module lines that follow.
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
    // Neither the device name nor the 512 of the old settings is carried over, and the result has
    // 4096 where a newly placed module has 1024.
    EXPECT_EQ(m[0]->SaveSettings(), ",4096,100,300");
    EXPECT_EQ(m[1]->FileName(), "out_bands.dll");
    // The old line had no settings: the half comes from the former module name alone, l for left
    // and r for right.
    EXPECT_EQ(m[1]->SaveSettings(), "l");
    EXPECT_EQ(m[2]->SaveSettings(), "r");
    EXPECT_EQ(m[3]->FileName(), "out_text.dll");
    // The caption from the old settings also serves as the module's title.
    EXPECT_EQ(m[3]->GetTitle(), "Crowd noise");
    EXPECT_EQ(m[3]->SaveSettings(), "Crowd noise,dmx");
}

} // namespace
} // namespace fwdev_test
