// The module plug-ins that ship with the program and the demo desktop that puts them to work,
// run from the real program folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/app/catalog.h"
#include "engine/app/settings.h"
#include "engine/app/utils.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/text_format.h"

namespace {

namespace fs = std::filesystem;
using fw::TModule;

constexpr FwValue Full = 5119;

std::string ProgramFolder() {
    return (fs::path(FW_TEST_PROGRAM_DIR).parent_path() / "bin").string() + "/";
}

struct RecordingPrompts : fw::IUserPrompts {
    std::vector<std::string> messages;
    void ShowMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + ": " + text);
    }
    bool PickDlop(const std::vector<std::string>&, std::string&) override { return false; }
};

class DemoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        catalog = new fw::TCatalog(ProgramFolder());
        catalog->Discover();
    }
    static void TearDownTestSuite() {
        delete catalog;
        catalog = nullptr;
    }
    void SetUp() override {
        host = std::make_unique<fw::THostContext>(settings, *catalog);
        host->Prompts = &prompts;
        desktop = std::make_unique<fw::TDesktop>(*host);
    }

    TModule& Add(const std::string& file, const char* settingsText = nullptr) {
        TModule& m = desktop->AddModule(10, true, std::to_string(nextId++), file, 10);
        if (settingsText) m.OpenSettings(settingsText);
        return m;
    }
    // The call the pass makes, for a module without links.
    static uint8_t Act(TModule& m, int input, int output, FwValue* values) {
        return m.Ops().action(m.Rec(), input, output, "", "", values);
    }

    static fw::TCatalog* catalog;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    RecordingPrompts prompts;
    std::unique_ptr<fw::THostContext> host;
    std::unique_ptr<fw::TDesktop> desktop;
    int nextId = 1;
};

fw::TCatalog* DemoTest::catalog = nullptr;

TEST_F(DemoTest, TheProgramFolderListsTheDemoModulesInTheirMenus) {
    struct Case {
        const char* file;
        fw::MenuCategory category;
        const char* group;
        const char* caption;
    };
    const Case cases[] = {
        {"in_wave.dll", fw::MenuCategory::Input, "Generators", "Wave"},
        {"in_steps.dll", fw::MenuCategory::Input, "Generators", "Step Chaser"},
        {"p_invert.dll", fw::MenuCategory::Process, "Levels", "Invert"},
        {"p_scale.dll", fw::MenuCategory::Process, "Levels", "Scale"},
        {"out_meter.dll", fw::MenuCategory::Output, "Displays", "Meter"},
    };
    std::string skipped;
    for (const fw::TSkippedFile& file : catalog->Skipped()) skipped += "\n" + file.Path + ": " + file.Reason;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fw::TExternal* entry = catalog->FindExternal(c.file);
        ASSERT_NE(entry, nullptr) << "left out:" << skipped;
        EXPECT_EQ(entry->Kind, fw::ekModule);
        EXPECT_EQ(entry->Folder, ProgramFolder() + "module/");
        int listed = 0;
        for (const fw::TMenuGroup& group : catalog->Menus().Category(c.category))
            for (const fw::TMenuEntry& item : group.Items)
                if (&catalog->External(item.External) == entry) {
                    EXPECT_EQ(group.Caption, c.group);
                    EXPECT_EQ(item.Caption, c.caption);
                    ++listed;
                }
        EXPECT_EQ(listed, 1);
    }
}

TEST_F(DemoTest, TheComponentInputAndOutputAreInTheMenusAndMadeByTheProgram) {
    for (auto [file, category, caption] : {std::tuple{"in_compin.dll", fw::MenuCategory::Input, "Component input"},
                                           std::tuple{"out_compout.dll", fw::MenuCategory::Output, "Component output"}}) {
        SCOPED_TRACE(file);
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

TEST_F(DemoTest, TheDemoDesktopLoadsAndItsMetersFollowTheWaveAndTheChaser) {
    fw::LoadFromFile(*desktop, ProgramFolder() + "demo.fwd");
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    const std::vector<TModule*>& modules = desktop->Modules();
    ASSERT_EQ(modules.size(), 8u);
    TModule& wave = *modules[0];
    TModule& chaser = *modules[1];
    TModule& invert = *modules[2];
    TModule& scale = *modules[3];
    TModule& levels = *modules[4];
    TModule& steps = *modules[5];
    TModule& component = *modules[6];
    TModule& dimmed = *modules[7];
    EXPECT_EQ(wave.FileName(), "in_wave.dll");
    EXPECT_EQ(chaser.FileName(), "in_steps.dll");
    EXPECT_EQ(invert.FileName(), "p_invert.dll");
    EXPECT_EQ(scale.FileName(), "p_scale.dll");
    EXPECT_EQ(levels.FileName(), "out_meter.dll");
    EXPECT_EQ(steps.FileName(), "out_meter.dll");
    EXPECT_EQ(levels.GetTitle(), "Levels");
    EXPECT_EQ(component.Kind(), fw::ekComponent);
    EXPECT_EQ(component.FileName(), "dimmed_invert.fwc");
    EXPECT_EQ(component.InputCount(), 2);
    EXPECT_EQ(component.OutputCount(), 2);
    EXPECT_EQ(wave.SaveSettings(), "period=400");
    EXPECT_EQ(chaser.SaveSettings(), "hold=50");
    EXPECT_EQ(scale.SaveSettings(), "percent=50");

    // Every link as the file lays it out: wave → invert → levels 1, chaser 1 → scale → levels 2,
    // chaser 3 and 4 → steps 1 and 2, chaser 2 → the component → dimmed.
    EXPECT_EQ(wave.Output(1).TargetModule(), &invert);
    EXPECT_EQ(invert.Output(1).TargetModule(), &levels);
    EXPECT_EQ(invert.Output(1).TargetInput(), 1);
    EXPECT_EQ(chaser.Output(1).TargetModule(), &scale);
    EXPECT_EQ(chaser.Output(2).TargetModule(), &component);
    EXPECT_EQ(component.Output(1).TargetModule(), &dimmed);
    EXPECT_EQ(scale.Output(1).TargetModule(), &levels);
    EXPECT_EQ(scale.Output(1).TargetInput(), 2);
    EXPECT_EQ(chaser.Output(3).TargetModule(), &steps);
    EXPECT_EQ(chaser.Output(3).TargetInput(), 1);
    EXPECT_EQ(chaser.Output(4).TargetModule(), &steps);
    EXPECT_EQ(chaser.Output(4).TargetInput(), 2);

    // Panels must not overlap, or the demo opens as a heap.
    for (size_t i = 0; i < modules.size(); ++i)
        for (size_t j = i + 1; j < modules.size(); ++j) {
            const TModule& a = *modules[i];
            const TModule& b = *modules[j];
            bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left || a.Top + a.Height <= b.Top ||
                         b.Top + b.Height <= a.Top;
            EXPECT_TRUE(apart) << "modules " << i << " and " << j << " overlap";
        }

    std::vector<int> waveLevels;
    for (int pass = 0; pass < 401; ++pass) {
        desktop->Process();
        SCOPED_TRACE("pass " + std::to_string(pass));
        int waveLevel = wave.Output(1).Level();
        waveLevels.push_back(waveLevel);
        ASSERT_EQ(levels.Input(1).Level(), Full - waveLevel);
        int step = pass / 50 % 4;
        ASSERT_EQ(levels.Input(2).Level(), step == 0 ? 2560 : 0); // half of full, rounded
        ASSERT_EQ(steps.Input(1).Level(), step == 2 ? Full : 0);
        ASSERT_EQ(steps.Input(2).Level(), step == 3 ? Full : 0);
        // Inverted and halved inside the component, in the same pass.
        ASSERT_EQ(dimmed.Input(1).Level(), step == 1 ? 0 : 2560);
    }
    // One slow cycle of 400 passes: from the middle up to full, down to 0 and back.
    EXPECT_EQ(waveLevels[0], 2560);
    EXPECT_EQ(waveLevels[100], Full);
    EXPECT_EQ(waveLevels[200], 2560);
    EXPECT_EQ(waveLevels[300], 0);
    EXPECT_EQ(waveLevels[400], 2560);
    EXPECT_EQ(*std::max_element(waveLevels.begin(), waveLevels.end()), Full);
    EXPECT_EQ(*std::min_element(waveLevels.begin(), waveLevels.end()), 0);
    EXPECT_LT(waveLevels[1] - waveLevels[0], 50); // slow: no jumps from pass to pass
    EXPECT_GT(waveLevels[1], waveLevels[0]);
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

} // namespace
