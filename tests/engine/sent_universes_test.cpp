// What the show sends, collected from the real network outputs as the catalog loads them: the
// universes by name, their levels as they go out and who feeds which channels.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../common/module_fixture.h"
#include "engine/desktop/sent_universes.h"
#include "engine/desktop/text_format.h"

namespace {

using fw::TChannelFeed;
using fw::TModule;
using Levels = std::array<uint8_t, FW_UNIVERSE_SIZE>;

class SentUniversesTest : public fwtest::ModuleDesktopTest {
protected:
    void TearDown() override {
        catalog->TellMaster(FW_MASTER_FULL, false); // the libraries stay loaded for the next test
        ModuleDesktopTest::TearDown();
    }
    // Unicast to a port nobody listens on: the test floods no network.
    std::string ArtNet(const std::string& more) { return "target=" + target + ";" + more; }
    static void Feed(TModule& m, int input, FwValue value) {
        std::vector<FwValue> values(FW_VALUE_COUNT, value);
        m.Act(input, 0, values.data());
    }
    static std::string Label(const TModule& m) { return m.GetTitle() + " (id " + m.Id() + ")"; }
    static std::vector<std::string> Names(const std::vector<fw::TSentUniverse>& sent) {
        std::vector<std::string> names;
        for (const fw::TSentUniverse& u : sent) names.push_back(u.Name);
        return names;
    }

    // Where nothing listens: the frames only have to be named after it.
    std::string target = "127.0.0.1:6999";
};

// Outputs of one universe share its entry, another universe has its own, a destination other
// than the usual one is named, and a module without the export is not there.
TEST_F(SentUniversesTest, EveryUniverseWithItsFeedsAndItsLevelsAsTheyGoOut) {
    TModule& a = Add("out_artnet.dll", ArtNet("net=0;subnet=0;universe=1;first=1;channels=3").c_str());
    Add("out_meter.dll");
    TModule& sacn = Add("out_sacn.dll", "universe=7;first=500;channels=13");
    TModule& b = Add("out_artnet.dll", ArtNet("net=0;subnet=0;universe=1;first=10;channels=2").c_str());
    TModule& other = Add("out_artnet.dll", ArtNet("net=1;subnet=2;universe=3;first=512;channels=1").c_str());
    Feed(a, 1, 5119);
    Feed(a, 3, 2560);
    Feed(b, 2, 20);
    Feed(other, 1, 5119);

    std::vector<fw::TSentUniverse> sent = fw::CollectSentUniverses(*desktop);
    const std::string to = " to " + target;
    ASSERT_EQ(Names(sent), (std::vector<std::string>{"Art-Net 0:0:1" + to, "sACN 7", "Art-Net 1:2:3" + to}));
    EXPECT_EQ(sent[0].Feeds, (std::vector<TChannelFeed>{{1, 3, Label(a)}, {10, 2, Label(b)}}));
    EXPECT_EQ(sent[1].Feeds, (std::vector<TChannelFeed>{{500, 13, Label(sacn)}}));
    EXPECT_EQ(sent[2].Feeds, (std::vector<TChannelFeed>{{512, 1, Label(other)}}));
    Levels want{};
    want[0] = 255;
    want[2] = 128;
    want[10] = 1;
    EXPECT_EQ(sent[0].Levels, want);
    EXPECT_EQ(sent[1].Levels, Levels{});
    EXPECT_EQ(sent[2].Levels[511], 255);

    // The master is applied, as the sender applies it; a blackout leaves every channel dark.
    catalog->TellMaster(FW_MASTER_FULL / 2, false);
    sent = fw::CollectSentUniverses(*desktop);
    EXPECT_EQ(sent[0].Levels[0], 128);
    EXPECT_EQ(sent[0].Levels[2], 64);
    catalog->TellMaster(FW_MASTER_FULL, true);
    EXPECT_EQ(fw::CollectSentUniverses(*desktop)[0].Levels, Levels{});
    catalog->TellMaster(FW_MASTER_FULL, false);

    // An output moved to another universe takes its feed along, and its levels stay behind; the
    // old universe is gone with its last output.
    b.OpenSettings(ArtNet("net=1;subnet=2;universe=3;first=1;channels=2"));
    a.OpenSettings(ArtNet("net=0;subnet=0;universe=4;first=1;channels=3"));
    sent = fw::CollectSentUniverses(*desktop);
    ASSERT_EQ(Names(sent), (std::vector<std::string>{"Art-Net 0:0:4" + to, "sACN 7", "Art-Net 1:2:3" + to}));
    EXPECT_EQ(sent[0].Levels, Levels{});
    EXPECT_EQ(sent[2].Feeds, (std::vector<TChannelFeed>{{1, 2, Label(b)}, {512, 1, Label(other)}}));
}

// A component's outputs are asked at the component's place, and named as inside it.
TEST_F(SentUniversesTest, OutputsInsideComponentsAreNamedAsInsideThem) {
    TModule& before = Add("out_artnet.dll", ArtNet("universe=1;channels=1").c_str());
    TModule& component = Add("dimmed_invert.fwc");
    TModule& after = Add("out_artnet.dll", ArtNet("universe=3;channels=1").c_str());
    fw::TDesktop* inner = component.InnerDesktop();
    ASSERT_NE(inner, nullptr);
    TModule& inside = inner->AddModule(10, true, inner->NewModuleId(), "out_artnet.dll", 10);
    inside.OpenSettings(ArtNet("universe=2;first=5;channels=4"));

    const std::vector<fw::TSentUniverse> sent = fw::CollectSentUniverses(*desktop);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].Feeds, (std::vector<TChannelFeed>{{1, 1, Label(before)}}));
    EXPECT_EQ(sent[1].Feeds, (std::vector<TChannelFeed>{{5, 4, Label(inside) + " in " + Label(component)}}));
    EXPECT_EQ(sent[2].Feeds, (std::vector<TChannelFeed>{{1, 1, Label(after)}}));
}

} // namespace

namespace {

// A network output shows as many inputs as it drives channels: the panel narrows, links of the
// pins it stops showing go, and a stored show keeps the links of the pins it shows.
TEST_F(SentUniversesTest, AnOutputShowsTheInputsItsChannelsUse) {
    TModule& source = Add("in_steps.dll");
    TModule& out = Add("out_artnet.dll", ArtNet("universe=1;first=1;channels=8").c_str());
    EXPECT_EQ(out.InputCount(), 8);
    EXPECT_LT(out.Width, 64 * 24);
    source.Output(1).Connect(&out, 3);
    source.Output(2).Connect(&out, 8);

    const std::string text = fw::DesktopToText(*desktop);
    desktop->Clear();
    ASSERT_TRUE(fw::LoadFromText(*desktop, text));
    TModule& read = *desktop->Modules()[1];
    ASSERT_EQ(read.InputCount(), 8);
    EXPECT_TRUE(read.Input(3).IsLinked());
    EXPECT_TRUE(read.Input(8).IsLinked());

    read.OpenSettings(ArtNet("universe=1;first=1;channels=4"));
    EXPECT_EQ(read.InputCount(), 4);
    EXPECT_TRUE(read.Input(3).IsLinked());
    EXPECT_FALSE(desktop->Modules()[0]->Output(2).IsLinked()) << "the link of input 8 went with it";
    read.OpenSettings(ArtNet("universe=1;first=1;channels=64"));
    EXPECT_EQ(read.InputCount(), 64);
    EXPECT_EQ(read.Width, 64 * 24 + 9);
}

} // namespace
