// The plug-in kit: settings read from text by their table entries, written back, the mean of
// an array as the host rounds it, and the display scales.

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "fw_plugin.h"
#include "fw_settings.h"

namespace {

const char* const Waves[] = {"sine", "square", "saw"};

const FwSetting Hold = fwkit::Int("hold", 1, 1000, 50);
const FwSetting Tempo = fwkit::Int("bpm", 2000, 30000, 12000, 2);
const FwSetting Offset = fwkit::Int("offset", -5119, 5119, 0);
const FwSetting Percent = fwkit::Int("percent", 0, 200, 50, 0, true);
const FwSetting Wave = fwkit::Name("wave", Waves, 1);

// The public header's master rule, as every output applies it.
TEST(KitMaster, ALevelScaledRoundedAndDarkInABlackout) {
    struct Case {
        uint8_t dmx;
        int32_t level;
        uint8_t blackout, sent;
    } cases[] = {{255, 1000, 0, 255}, {255, 500, 0, 128}, {3, 500, 0, 2}, {1, 499, 0, 0}, {200, 0, 0, 0},
                 {200, 1000, 1, 0}, {77, 2000, 0, 77}, {77, -5, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(fw_master_level(c.dmx, c.level, c.blackout), c.sent) << int(c.dmx) << " at " << c.level;
}

TEST(KitSettings, EachValueTextReadsAsItsSettingSays) {
    struct Case {
        const FwSetting* setting;
        const char* text;
        std::optional<int32_t> value; // nothing: unreadable, the default applies
    };
    const Case cases[] = {
        {&Hold, "1", 1},
        {&Hold, "1000", 1000},
        {&Hold, "007", 7},
        {&Hold, "0", std::nullopt},    // below the range
        {&Hold, "1001", std::nullopt}, // above it
        {&Hold, "", std::nullopt},
        {&Hold, "12x", std::nullopt},
        {&Hold, " 5", std::nullopt}, // blanks are no part of a number
        {&Hold, "5 ", std::nullopt},
        {&Hold, "+5", std::nullopt},
        {&Hold, "5.0", std::nullopt}, // no decimals in this one
        {&Hold, "1e2", std::nullopt},
        {&Hold, "0x10", std::nullopt},
        {&Hold, "inf", std::nullopt},
        {&Hold, "nan", std::nullopt},
        {&Hold, "99999999999999999999", std::nullopt},
        {&Tempo, "120", 12000},
        {&Tempo, "98.5", 9850},
        {&Tempo, "98.50", 9850},
        {&Tempo, ".5", std::nullopt}, // 50: below the range
        {&Tempo, "300.00", 30000},
        {&Tempo, "300.01", std::nullopt},
        {&Tempo, "1e3", std::nullopt},
        {&Offset, "-5119", -5119},
        {&Offset, "-0", 0},
        {&Offset, "-5120", std::nullopt},
        {&Percent, "250", 200}, // clamped instead
        {&Percent, "-5", 0},
        {&Percent, "99999999999999", 200},
        {&Percent, "x", std::nullopt},
        {&Wave, "saw", 2},
        {&Wave, "sine", 0},
        {&Wave, "Saw", std::nullopt},
        {&Wave, "", std::nullopt},
        {&Wave, "2", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setting->name) + "=" + c.text);
        EXPECT_EQ(fwkit::Parse(*c.setting, c.text), c.value);
    }
}

TEST(KitSettings, ASettingsTextKeepsWhatItCanReadAndTheRestGoesToItsDefaults) {
    struct Case {
        const char* text;
        int32_t hold, bpm, wave;
    };
    const Case cases[] = {
        {"", 50, 12000, 1},
        {"hold=7;bpm=98.5;wave=saw", 7, 9850, 2},
        {"wave=saw;hold=7", 7, 12000, 2},          // in any order, the others at their defaults
        {"hold=x;bpm=98.5;wave=cosine", 50, 9850, 1}, // each bad one on its own
        {"hold=7;hold=8", 8, 12000, 1},            // the last one counts
        {"hold=7;hold=x", 7, 12000, 1},            // ... that can be read
        {"hold = 7;bpm", 50, 12000, 1},            // keys as they stand; an item needs its "="
        {"hold=7,bpm=98.5", 50, 12000, 1},         // no other separator
        {";;;=5;hold=9;", 9, 12000, 1},
        {"other=1;hold=9", 9, 12000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const fwkit::Items items(c.text);
        EXPECT_EQ(items.Int(Hold), c.hold);
        EXPECT_EQ(items.Int(Tempo), c.bpm);
        EXPECT_EQ(items.Int(Wave), c.wave);
    }
    // Read over values of their own, what cannot be read keeps them.
    const fwkit::Items items("hold=x;bpm=99");
    EXPECT_EQ(items.Int(Hold, 300), 300);
    EXPECT_EQ(items.Int(Tempo, 10000), 9900);
}

TEST(KitSettings, RealsAreFiniteNumbersInAnyNotation) {
    const FwSetting Low = fwkit::Real("low", 1);
    EXPECT_EQ(fwkit::Items("low=-1.5").Real(Low), -1.5);
    EXPECT_EQ(fwkit::Items("low=2e3").Real(Low), 2000.0);
    for (const char* bad : {"low=inf", "low=nan", "low=", "low=1,5", "low= 2"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(fwkit::Items(bad).Real(Low), 1.0);
    }
    for (double v : {0.1, -1e300, 127.0, 1.0 / 3})
        EXPECT_EQ(fwkit::ParseReal(fwkit::FormatReal(v)), v) << fwkit::FormatReal(v);
}

TEST(KitSettings, ValuesAreWrittenSoTheyReadBack) {
    EXPECT_EQ(fwkit::Format(Tempo, 12000), "120.00");
    EXPECT_EQ(fwkit::Format(Tempo, 9805), "98.05");
    EXPECT_EQ(fwkit::Format(fwkit::Int("rate", -20000, 20000, 0, 3), -500), "-0.500");
    EXPECT_EQ(fwkit::Format(Offset, -300), "-300");
    EXPECT_EQ(fwkit::Format(Wave, 2), "saw");
    EXPECT_EQ(fwkit::Text().Add(Hold, 7).Add("source", "").Add(Wave, 0).str(), "hold=7;source=;wave=sine");
    for (int32_t v : {2000, 2001, 12345, 30000}) EXPECT_EQ(fwkit::Parse(Tempo, fwkit::Format(Tempo, v)), v);
}

TEST(KitSettings, CPluginsReadAndWriteOneSetting) {
    EXPECT_EQ(fw_read_setting(&Hold, "hold=12"), 12);
    EXPECT_EQ(fw_read_setting(&Hold, "hold=0"), 50);
    EXPECT_EQ(fw_read_setting(&Hold, nullptr), 50);
    EXPECT_EQ(fw_read_setting(&Percent, "percent=300"), 200);
    char buffer[8];
    EXPECT_EQ(fw_write_setting(&Hold, 12, buffer, sizeof buffer), 7);
    EXPECT_EQ(std::string(buffer, 7), "hold=12");
    EXPECT_EQ(fw_write_setting(&Hold, 1000, buffer, 4), 4); // cut at the buffer's end
    EXPECT_EQ(std::string(buffer, 4), "hold");
}

TEST(KitSettings, FieldsByPlaceKeepEmptyOnesAndComeAtLeastAsMany) {
    using Parts = std::vector<std::string_view>;
    EXPECT_EQ(fwkit::Split("a,,b", ','), (Parts{"a", "", "b"}));
    EXPECT_EQ(fwkit::Split("", ',', 3), (Parts{"", "", ""}));
    EXPECT_EQ(fwkit::Split("a,b,c,d", ',', 2), (Parts{"a", "b", "c", "d"}));
    EXPECT_EQ(fwkit::Trim(" \t a b \r\n"), "a b");
}

// The host shows the mean of an array with halves to the even neighbour, and a display that
// rounds otherwise would show one more than the pin.
TEST(KitMean, HalvesGoToTheEvenNeighbourAsTheHostRoundsThem) {
    struct Case {
        FwValue low, high; // 512 samples of each
        uint16_t mean;
    };
    const Case cases[] = {
        {0, 1, 0},          // 0.5
        {1, 2, 2},          // 1.5
        {2, 3, 2},          // 2.5
        {20, 21, 20},       // 20.5
        {39, 40, 40},       // 39.5
        {5118, 5119, 5118}, // 5118.5
        {0, 0, 0},
        {5119, 5119, 5119},
        {0, 5119, 2560}, // 2559.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.low) + "/" + std::to_string(c.high));
        std::array<FwValue, FW_VALUE_COUNT> values;
        for (int i = 0; i < FW_VALUE_COUNT; ++i) values[static_cast<size_t>(i)] = i % 2 ? c.high : c.low;
        EXPECT_EQ(fw_mean_level(values.data()), c.mean);
    }
    // Off the half it rounds to the nearer level: a sum of 1024 * 7 + 513, and of 1024 * 7 + 511.
    std::array<FwValue, FW_VALUE_COUNT> values;
    values.fill(7);
    for (int i = 0; i < 513; ++i) values[static_cast<size_t>(i)] = 8;
    EXPECT_EQ(fw_mean_level(values.data()), 8);
    values[0] = 7;
    values[1] = 7;
    EXPECT_EQ(fw_mean_level(values.data()), 7);
}

TEST(KitScales, LevelsShowOnEachScaleAsThePinsShowThem) {
    struct Case {
        int level;
        int percent, dmx, midi, original;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},     {9, 0, 0, 0, 1},       {25, 0, 1, 0, 2},        {50, 0, 2, 1, 5},
        {51, 1, 2, 1, 5},    {2560, 50, 128, 64, 256}, {5099, 99, 254, 127, 510}, {5119, 100, 255, 127, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(fwkit::ScaledLevel(c.level, fwkit::Percent), c.percent);
        EXPECT_EQ(fwkit::ScaledLevel(c.level, fwkit::Dmx), c.dmx);
        EXPECT_EQ(fwkit::ScaledLevel(c.level, fwkit::Midi), c.midi);
        EXPECT_EQ(fwkit::ScaledLevel(c.level, fwkit::Original), c.original);
    }
    EXPECT_STREQ(fwkit::ScaleNames[fwkit::Original], "512");
    EXPECT_STREQ(fwkit::Scales[fwkit::Percent].suffix, " %");
}

} // namespace
