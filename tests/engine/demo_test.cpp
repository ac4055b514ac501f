// The demo module plug-ins that ship with the program, and the demo desktop that puts the shipped
// modules to work with its program of two scenes, run from the real program folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "manual_clock.h"
#include "../common/temp_folder.h"

#include "engine/core/catalog.h"
#include "engine/app/session.h"
#include "engine/core/settings.h"
#include "engine/core/values.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/text_format.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "../common/module_fixture.h"

namespace {

namespace fs = std::filesystem;
using fw::TModule;

constexpr FwValue Full = 5119;

using fwtest::ProgramFolder;
using fwtest::RecordingPrompts;

class DemoTest : public fwtest::ModuleDesktopTest {
protected:
    // The call the pass makes, for a module without links.
    static uint8_t Act(TModule& m, int input, int output, FwValue* values) {
        return m.Ops().action(m.Rec(), input, output, "", "", values);
    }
};

TEST_F(DemoTest, TheProgramFolderListsTheDemoModulesInTheirMenus) {
    const fwtest::MenuPlace places[] = {
        {"in_wave.dll", fw::MenuCategory::Input, "Generators", "Wave"},
        {"in_steps.dll", fw::MenuCategory::Input, "Generators", "Step Chaser"},
        {"p_invert.dll", fw::MenuCategory::Process, "Levels", "Invert"},
        {"p_scale.dll", fw::MenuCategory::Process, "Levels", "Scale"},
        {"out_meter.dll", fw::MenuCategory::Output, "Displays", "Meter"},
    };
    for (const fwtest::MenuPlace& place : places) ExpectListed(place);
}

TEST_F(DemoTest, TheComponentInputAndOutputAreInTheMenusAndMadeByTheProgram) {
    for (auto [file, category, caption] : {std::tuple{"in_compin.dll", fw::MenuCategory::Input, "Component input"},
                                           std::tuple{"out_compout.dll", fw::MenuCategory::Output, "Component output"}}) {
        SCOPED_TRACE(file);
        // By file name: the catalog's lookup finds the program's own entry, the menu lists the library's.
        const fw::TMenuEntry* listed = nullptr;
        for (const fw::TMenuGroup& group : catalog->Menus().Category(category))
            for (const fw::TMenuEntry& item : group.Items)
                if (catalog->External(item.External).FileName == file && group.Caption == "Components") listed = &item;
        ASSERT_NE(listed, nullptr);
        EXPECT_EQ(listed->Caption, caption);
        // Placed by that name, it is the program's own module.
        fw::TDesktop desktop(*host);
        TModule& m = desktop.AddModule(10, true, "1", file, 10);
        EXPECT_EQ(m.Kind(), std::string(file) == "in_compin.dll" ? fw::ekComponentIn : fw::ekComponentOut);
        EXPECT_EQ(m.Name(), caption);
    }
}

TEST_F(DemoTest, InvertAndScaleComputeEverySample) {
    struct Case {
        const char* file;
        const char* settings; // null: as placed from the menu
        FwValue in;
        FwValue out;
    };
    const Case cases[] = {
        {"p_invert.dll", nullptr, 0, Full},
        {"p_invert.dll", nullptr, 1, Full - 1},
        {"p_invert.dll", nullptr, 2000, 3119},
        {"p_invert.dll", nullptr, Full, 0},
        {"p_invert.dll", nullptr, Full + 1, 0},
        {"p_invert.dll", nullptr, 65535, 0},
        {"p_scale.dll", nullptr, Full, 2560}, // 50 % by default
        {"p_scale.dll", nullptr, 1, 1},       // a half rounds up
        {"p_scale.dll", "percent=0", Full, 0},
        {"p_scale.dll", "percent=100", 1234, 1234},
        {"p_scale.dll", "percent=150", 1000, 1500},
        {"p_scale.dll", "percent=200", 2000, 4000},
        {"p_scale.dll", "percent=200", 3000, Full}, // clamped at full
        {"p_scale.dll", "percent=100", 65535, Full},
        {"p_scale.dll", "percent=1", 49, 0},
        {"p_scale.dll", "percent=250", 2000, 4000}, // at most 200 %
        {"p_scale.dll", "percent=-5", Full, 0},     // at least 0 %
        {"p_scale.dll", "", 1000, 500},             // no setting: the default
        {"p_scale.dll", "percent=x", 1000, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.settings ? c.settings : "(placed)") + " " + std::to_string(c.in));
        TModule& m = Add(c.file, c.settings);
        fw::ValueArray values;
        fw::FillValues(values, c.in);
        values[7] = 0; // every sample on its own, not one level for the array
        ASSERT_EQ(Act(m, 1, 1, values.data()), 1);
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], i == 7 ? (c.file == std::string("p_invert.dll") ? Full : 0) : c.out) << "sample " << i;
    }
}

TEST_F(DemoTest, SettingsReadBackAsSavedAndFallBackWhenUnreadable) {
    struct Case {
        const char* file;
        const char* settings; // null: as placed from the menu
        const char* saved;
    };
    const Case cases[] = {
        {"in_wave.dll", nullptr, "period=400"},
        {"in_wave.dll", "period=8", "period=8"},
        {"in_wave.dll", "period=0", "period=400"},
        {"in_wave.dll", "period=12x", "period=400"},
        {"in_wave.dll", "period=99999999999999", "period=400"},
        {"in_steps.dll", nullptr, "hold=50"},
        {"in_steps.dll", "hold=1", "hold=1"},
        {"in_steps.dll", "hold=-3", "hold=50"},
        {"in_steps.dll", "period=3", "hold=50"},
        {"p_scale.dll", nullptr, "percent=50"},
        {"p_scale.dll", "percent=120", "percent=120"},
        {"p_scale.dll", "percent=99999999999999", "percent=200"},
        {"p_invert.dll", nullptr, ""},
        {"out_meter.dll", "anything", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + (c.settings ? c.settings : "(placed)"));
        EXPECT_EQ(Add(c.file, c.settings).SaveSettings(), c.saved);
    }
}

TEST_F(DemoTest, GeneratorsFollowTheirSettingsPerInstance) {
    TModule& quick = Add("in_wave.dll", "period=4");
    TModule& slow = Add("in_wave.dll");
    TModule& chaser = Add("in_steps.dll", "hold=2");
    fw::ValueArray values;
    std::vector<int> quickLevels, slowLevels;
    std::vector<std::string> chaserSteps;
    for (int pass = 0; pass < 9; ++pass) {
        values.fill(1); // a source writes every sample, whatever the array held
        ASSERT_EQ(Act(quick, 0, 1, values.data()), 1);
        ASSERT_TRUE(std::all_of(values.begin(), values.end(), [&](FwValue v) { return v == values[0]; }));
        quickLevels.push_back(values[0]);
        Act(slow, 0, 1, values.data());
        slowLevels.push_back(values[0]);
        std::string lit;
        for (int output = 1; output <= 4; ++output) {
            values.fill(1);
            ASSERT_EQ(Act(chaser, 0, output, values.data()), 1);
            ASSERT_TRUE(std::all_of(values.begin(), values.end(), [&](FwValue v) { return v == values[0]; }));
            ASSERT_TRUE(values[0] == 0 || values[0] == Full);
            lit += values[0] == Full ? '*' : '.';
        }
        chaserSteps.push_back(lit);
    }
    EXPECT_EQ(quickLevels, (std::vector<int>{2560, Full, 2560, 0, 2560, Full, 2560, 0, 2560}));
    // The second wave keeps its own phase: a quarter cycle of 400 passes is far off.
    EXPECT_TRUE(std::is_sorted(slowLevels.begin(), slowLevels.end()));
    EXPECT_LT(slowLevels.back(), 3000);
    EXPECT_EQ(chaserSteps, (std::vector<std::string>{"*...", "*...", ".*..", ".*..", "..*.", "..*.", "...*",
                                                     "...*", "*..."}));
}

// ---- the demo desktop

// The clock is never started: the test runs the ticks.
struct ManualPorts : fw::IMainThreadWaker, fw::ILoadTimer {
    void WakeMainThread() override {}
    void Arm(int) override {}
};

// The demo desktop opened as the window opens it, with its program index and program. The test
// moves the engine's clock and that of every library with a clock seam, 10 ms a tick.
class DemoShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::SetClockSource(&clock);
        fw::QueryClockFrequency();
        session = std::make_unique<fw::TSession>(settings, ProgramFolder(),
                                                 fw::TSessionPorts{ports, ports, nullptr, &prompts});
        session->Catalog().Discover();
        // Modules whose libraries the build leaves out without their Debian packages.
        for (const std::string& file : DemoModuleFiles())
            if (!session->Catalog().FindExternal(file)) GTEST_SKIP() << "this build has no " << file;
        session->Document().OpenDesktop(ProgramFolder() + "demo.fwd");
        for (TModule* m : Desktop().Modules()) {
            const fw::TExternal* entry = session->Catalog().FindExternal(m->FileName());
            if (entry->Kind != fw::ekModule || clocks.count(m->FileName())) continue;
            auto library = fw::DynamicLibrary::Open(entry->Folder + entry->FileName);
            if (library && library->Function<void (*)(int64_t)>("fwlive_set_time"))
                clocks[m->FileName()] = std::move(library);
        }
        MoveLibraryClocks();
    }
    void TearDown() override {
        session.reset();
        clocks.clear();
        fw::SetClockSource(nullptr);
    }

    static std::vector<std::string> DemoModuleFiles() {
        std::ifstream in(ProgramFolder() + "demo.fwd", std::ios::binary);
        std::vector<std::string> files;
        std::string line;
        std::getline(in, line); // the format tag
        std::getline(in, line);
        for (int n = std::stoi(line); n > 0 && std::getline(in, line); --n)
            files.push_back(line.substr(0, line.find('|')));
        return files;
    }
    fw::TDesktop& Desktop() { return session->Desktop(); }
    TModule& Titled(const std::string& title) {
        for (TModule* m : Desktop().Modules())
            if (m->GetTitle() == title) return *m;
        ADD_FAILURE() << "no module titled " << title;
        return *Desktop().Modules().front();
    }
    void MoveLibraryClocks() {
        for (auto& [file, library] : clocks) library->Function<void (*)(int64_t)>("fwlive_set_time")(clock.ms);
    }
    // One tick of the processing clock, 10 ms after the one before: the pass, then the scenes.
    void Tick() {
        clock.ms += 10;
        MoveLibraryClocks();
        session->Ticks().ProcessTick();
    }
    std::array<int, 8> FaderLevels() {
        std::array<int, 8> levels{};
        for (int k = 1; k <= 8; ++k) levels[static_cast<size_t>(k - 1)] = Titled("Scene faders").Output(k).Level();
        return levels;
    }

    fwtest::ManualClock clock;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    ManualPorts ports;
    RecordingPrompts prompts;
    std::unique_ptr<fw::TSession> session;
    std::map<std::string, std::unique_ptr<fw::DynamicLibrary>> clocks;
};

constexpr std::array<int, 8> Warm{Full, 1792, 0, 1024, 0, 0, 0, 0};
constexpr std::array<int, 8> Cold{0, 1536, Full, 3072, 0, 0, 0, 0};
constexpr const char* ArtNet = "Art-Net to 127.0.0.1 (set your node in its settings)";

TEST_F(DemoShowTest, OpensWithItsModulesLinksAndScenesLaidOutFromInputsToOutputs) {
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    struct Placed {
        std::string title, file, settings;
    };
    std::vector<Placed> expected{
        {"Chaser", "in_oscillator.dll", "wave=square;rate=1.000;depth=100;spread=360;width=12"}};
    for (int k = 1; k <= 8; ++k)
        expected.push_back({"Smooth " + std::to_string(k), "p_smooth.dll", "rise=40;fall=300"});
    // Unicast to this computer: a demo never floods a lighting network with broadcasts.
    expected.push_back(
        {ArtNet, "out_artnet.dll", "target=127.0.0.1;net=0;subnet=0;universe=0;first=1;channels=8;rate=40"});
    expected.push_back({"Breathing wash", "in_oscillator.dll", "wave=sine;rate=0.250;depth=60;spread=0;width=50"});
    expected.push_back({"Scene faders", "in_faders.dll", "f1=5119;f2=1792;f3=0;f4=1024;f5=0;f6=0;f7=0;f8=0"});
    for (const char* colour : {"Red", "Green", "Blue", "White"})
        expected.push_back({std::string(colour) + " HTP", "p_merge.dll", "mode=max"});
    const std::vector<Placed> rest{
        {"Wash levels", "out_meters.dll", "scale=percent;peak=1"},
        {"Audio input", "in_wavein.dll", ",1024,100,300"},
        {"Audio bands", "out_bands.dll", ""},
        {"Beat clock (tap T)", "in_beatclock.dll", "bpm=120.00;key=84;pulse=100"},
        {"Beat 20-80 %", "p_scaleoffset.dll", "gain=60;offset=1024"},
        {"Beat decay", "dimmed_invert.fwc", ""},
        {"Beat meter", "out_meter.dll", ""},
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    const std::vector<TModule*>& modules = Desktop().Modules();
    ASSERT_EQ(modules.size(), expected.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(modules[i]->GetTitle(), expected[i].title);
        EXPECT_EQ(modules[i]->FileName(), expected[i].file);
        // Read back as written: a setting the module could not read would come back as its default.
        EXPECT_EQ(modules[i]->SaveSettings(), expected[i].settings);
    }
    TModule& decay = Titled("Beat decay");
    EXPECT_EQ(decay.Kind(), fw::ekComponent);
    EXPECT_EQ(decay.InputCount(), 2);
    EXPECT_EQ(decay.OutputCount(), 2);

    struct Link {
        std::string from;
        int output;
        std::string to;
        int input;
    };
    std::vector<Link> links;
    for (int k = 1; k <= 8; ++k) {
        links.push_back({"Chaser", k, "Smooth " + std::to_string(k), 1});
        links.push_back({"Smooth " + std::to_string(k), 1, ArtNet, k});
    }
    int k = 1;
    for (const char* merge : {"Red HTP", "Green HTP", "Blue HTP", "White HTP"}) {
        links.push_back({"Breathing wash", k, merge, 1});
        links.push_back({"Scene faders", k, merge, 2});
        links.push_back({merge, 1, "Wash levels", k++});
    }
    for (int band = 1; band <= 5; ++band) links.push_back({"Audio input", band, "Audio bands", band});
    links.push_back({"Beat clock (tap T)", 1, "Beat 20-80 %", 1});
    links.push_back({"Beat 20-80 %", 1, "Beat meter", 1});
    links.push_back({"Beat clock (tap T)", 2, "Beat decay", 1});
    links.push_back({"Beat decay", 1, "Beat meter", 2});
    for (const Link& link : links) {
        SCOPED_TRACE(link.from + " " + std::to_string(link.output) + " -> " + link.to);
        EXPECT_EQ(Titled(link.from).Output(link.output).TargetModule(), &Titled(link.to));
        EXPECT_EQ(Titled(link.from).Output(link.output).TargetInput(), link.input);
    }
    size_t linked = 0;
    for (TModule* m : modules)
        for (int output = 1; output <= m->OutputCount(); ++output) linked += m->Output(output).IsLinked();
    EXPECT_EQ(linked, links.size()); // and no others

    // Apart, with room between them, within what a maximised window shows of the desktop on a
    // 1280 x 1024 screen. The Art-Net panel's 64 inputs make it wider than the screen: it lies
    // along the foot of the chase, its linked inputs and its centred title in view.
    constexpr int Gap = 8, ScreenWidth = 1280, ScreenHeight = 940;
    for (size_t i = 0; i < modules.size(); ++i) {
        TModule& a = *modules[i];
        SCOPED_TRACE(a.GetTitle());
        EXPECT_GE(a.Left, Gap);
        EXPECT_GE(a.Top, Gap);
        EXPECT_LE(a.Top + a.Height, ScreenHeight);
        if (a.GetTitle() == ArtNet) {
            EXPECT_LE(a.Left + a.Width / 2 + Desktop().Port().TitleWidth(ArtNet) / 2, ScreenWidth);
            EXPECT_LE(a.Left + a.Input(8).Left + 24, ScreenWidth);
        } else {
            EXPECT_LE(a.Left + a.Width, ScreenWidth);
        }
        for (size_t j = i + 1; j < modules.size(); ++j) {
            const TModule& b = *modules[j];
            bool apart = a.Left + a.Width + Gap <= b.Left || b.Left + b.Width + Gap <= a.Left ||
                         a.Top + a.Height + Gap <= b.Top || b.Top + b.Height + Gap <= a.Top;
            EXPECT_TRUE(apart) << "overlaps " << b.GetTitle();
        }
    }
    // Left to right: every link runs from a panel to one further right, but for the chase's
    // return to the Art-Net panel below it.
    for (const Link& link : links)
        if (link.to != ArtNet) {
            EXPECT_LT(Titled(link.from).Left, Titled(link.to).Left) << link.from << " -> " << link.to;
        }

    // The program beside the desktop: two scenes of the fader bank alone, the first recalled.
    fw::TProgramManager& programs = session->Document().Programs();
    ASSERT_EQ(programs.Count(), 1);
    EXPECT_EQ(programs.CurrentProgramName(), "Demo");
    fw::TSceneManager& scenes = session->Document().Scenes();
    TModule& faders = Titled("Scene faders");
    ASSERT_EQ(scenes.Count(), 2);
    const std::vector<std::tuple<std::string, std::string>> stored{
        {"Warm", "f1=5119;f2=1792;f3=0;f4=1024;f5=0;f6=0;f7=0;f8=0"},
        {"Cold", "f1=0;f2=1536;f3=5119;f4=3072;f5=0;f6=0;f7=0;f8=0"}};
    for (size_t i = 0; i < stored.size(); ++i) {
        const fw::TScene& scene = scenes.Scenes()[i];
        SCOPED_TRACE(scene.Name);
        EXPECT_EQ(scene.Name, std::get<0>(stored[i]));
        // Under a second from one to the other, with the fade done before the next step.
        EXPECT_EQ(scene.FadeTime, 800);
        EXPECT_EQ(scene.AdvanceTime, 900);
        EXPECT_EQ(scene.ModuleIds, std::vector<std::string>{faders.Id()});
        EXPECT_EQ(scene.SceneData, std::vector<std::string>{std::get<1>(stored[i])});
    }
    EXPECT_EQ(scenes.CurrentScene(), 0);
    EXPECT_TRUE(faders.IsUsedForScene());
    for (TModule* m : modules)
        if (m != &faders) {
            EXPECT_FALSE(m->TakesPartInScenes() && m->IsUsedForScene()) << m->GetTitle();
        }

    // The files are the program's own: saved again, the show writes them byte for byte.
    fwtest::TempFolder folder("fw-demo-");
    session->Document().SaveDesktop(folder / "demo.fwd");
    for (const char* file : {"demo.fwd", "demo.fwp", "demo.000"})
        EXPECT_EQ(fwtest::ReadText(folder / file), fwtest::ReadText(ProgramFolder() + file)) << file;
}

TEST_F(DemoShowTest, MovesWithinASecondAndStepsBetweenItsScenesOnItsOwn) {
    TModule& chaser = Titled("Chaser");
    TModule& artNet = Titled(ArtNet);
    TModule& wash = Titled("Breathing wash");
    TModule& faders = Titled("Scene faders");
    TModule& washLevels = Titled("Wash levels");
    TModule& beat = Titled("Beat clock (tap T)");
    TModule& beatMeter = Titled("Beat meter");
    fw::TSceneManager& scenes = session->Document().Scenes();

    std::array<int, 8> firstLit{}, lastLit{};
    firstLit.fill(-1);
    std::array<bool, 8> soft{};
    std::vector<int> beatLevels, decayLevels, washLevel;
    int advancedAt = -1;
    for (int pass = 0; pass < 100; ++pass) {
        Tick();
        SCOPED_TRACE("pass " + std::to_string(pass));
        int lit = 0;
        for (size_t k = 0; k < 8; ++k) {
            int level = chaser.Output(static_cast<int>(k) + 1).Level();
            ASSERT_TRUE(level == 0 || level == Full) << "output " << k + 1;
            if (level == Full) {
                ++lit;
                if (firstLit[k] < 0) firstLit[k] = pass;
                lastLit[k] = pass;
            }
            int sent = artNet.Input(static_cast<int>(k) + 1).Level();
            if (sent > 0 && sent < Full) soft[k] = true;
        }
        ASSERT_LE(lit, 1); // a narrow chaser: one lamp at a time
        // Highest takes precedence: each wash level is the wash or its fader, whichever is higher.
        for (int k = 1; k <= 4; ++k)
            ASSERT_EQ(washLevels.Input(k).Level(), std::max(wash.Output(k).Level(), faders.Output(k).Level())) << k;
        washLevel.push_back(wash.Output(1).Level());
        // The beat pulse lifted to 20..80 %; the ramp through the component, inverted and halved.
        ASSERT_EQ(beatMeter.Input(1).Level(), (beat.Output(1).Level() * 60 + 50) / 100 + 1024);
        ASSERT_EQ(beatMeter.Input(2).Level(), (Full - beat.Output(2).Level() + 1) / 2);
        beatLevels.push_back(beatMeter.Input(1).Level());
        decayLevels.push_back(beatMeter.Input(2).Level());
        if (advancedAt < 0 && scenes.CurrentScene() == 1) advancedAt = pass;
        if (advancedAt < 0) {
            ASSERT_EQ(FaderLevels(), Warm); // until the first step
        }
        ASSERT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    }
    // Within the first second every lamp of the chase lit once, from 1 to 8, and reached the
    // Art-Net panel softened.
    for (size_t k = 0; k < 8; ++k) {
        SCOPED_TRACE("lamp " + std::to_string(k + 1));
        ASSERT_GE(firstLit[k], 0);
        EXPECT_GE(lastLit[k] - firstLit[k], 10); // lit for an eighth of the cycle, about
        if (k > 0) {
            EXPECT_GT(firstLit[k], lastLit[k - 1]);
        }
        EXPECT_TRUE(soft[k]);
    }
    EXPECT_GT(washLevel.back(), washLevel.front() + 1000); // breathing in
    EXPECT_EQ(*std::min_element(beatLevels.begin(), beatLevels.end()), 1024);
    EXPECT_EQ(*std::max_element(beatLevels.begin(), beatLevels.end()), 4095);
    EXPECT_GT(*std::max_element(decayLevels.begin(), decayLevels.end()), 2500);
    EXPECT_LT(*std::min_element(decayLevels.begin(), decayLevels.end()), 100);

    // The scene manager stepped to Cold after 900 ms, and the faders set out towards it.
    ASSERT_GE(advancedAt, 0);
    EXPECT_LT(advancedAt, 95);
    std::array<int, 8> underway = FaderLevels();
    EXPECT_GT(underway[2], 0);   // blue comes up
    EXPECT_LT(underway[2], Full);
    EXPECT_LT(underway[0], Full); // red goes down
    EXPECT_GT(underway[0], 0);

    // The fade ends before the next step; then back to Warm, fading again.
    std::vector<int> steps;
    for (int pass = 100; pass < 200; ++pass) {
        Tick();
        if (pass == 175) {
            EXPECT_EQ(FaderLevels(), Cold);
        }
        if (steps.empty() || steps.back() != scenes.CurrentScene()) steps.push_back(scenes.CurrentScene());
    }
    EXPECT_EQ(steps, (std::vector<int>{1, 0}));
    EXPECT_NE(FaderLevels(), Cold);
    EXPECT_NE(FaderLevels(), Warm);
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
}

} // namespace
