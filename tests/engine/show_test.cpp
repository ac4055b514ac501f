// A whole show without a window: programs of scenes saved with the desktop, saved again under
// a new name, closed and opened again; and module requests served by the tick.

#include <gtest/gtest.h>

#include <filesystem>

#include "show_fixture.h"
#include "engine/desktop/text_format.h"

namespace {

using fw::TModule;


using fwtest::ShowTest;

struct SceneSeen {
    std::string name;
    int fade, advance;
    std::string data;
    bool operator==(const SceneSeen&) const = default;
};

std::vector<SceneSeen> Seen(const fw::TSceneManager& manager) {
    std::vector<SceneSeen> seen;
    for (const fw::TScene& s : manager.Scenes())
        seen.push_back({s.Name, s.FadeTime, s.AdvanceTime, s.SceneData.empty() ? "" : s.SceneData.front()});
    return seen;
}

TEST_F(ShowTest, ProgramsAndScenesSurviveSavingUnderANewNameAndReopening) {
    TModule& scene = Add("p_testscene.dll", "level=1");
    scene.SetUsedForScene(true);
    Add("in_testsource.dll", "level=5");
    std::vector<std::vector<SceneSeen>> expected;
    for (int program = 0; program < 3; ++program) {
        if (program > 0) {
            fw::TProgramManager& programs = Document().Programs();
            ASSERT_TRUE(programs.NewProgram()); // listed, not opened
            ASSERT_TRUE(programs.OpenProgram(program));
            programs.Select(program);
            answers.texts = {"Program " + std::to_string(program)};
            programs.Rename();
        }
        AddScene(scene, 100 * program + 1, 500 + program, 1000 * program - 1);
        AddScene(scene, 100 * program + 2, 700 + program, 1000 * program + 5);
        expected.push_back(Seen(Document().Scenes()));
    }
    Document().SaveDesktop(folder / "a.fwd");
    Document().SaveDesktop(folder / "b.fwd"); // copies a.000 .. a.002 to b.000 .. b.002
    for (const char* copy : {"b.000", "b.001", "b.002", "b.fwp", "a.000", "a.002"})
        EXPECT_TRUE(std::filesystem::exists(folder / copy)) << copy;
    EXPECT_EQ(Document().CurrentFile(), folder / "b.fwd");

    Document().CloseDesktop();
    EXPECT_TRUE(Desktop().Modules().empty());
    Document().OpenDesktop(folder / "b.fwd");
    ASSERT_EQ(Desktop().Modules().size(), 2u);
    fw::TProgramManager& programs = Document().Programs();
    ASSERT_EQ(programs.Count(), 3);
    EXPECT_EQ(programs.Names()[1], "Program 1");
    EXPECT_EQ(programs.CurrentProgram(), 0);
    for (int program = 0; program < 3; ++program) {
        SCOPED_TRACE(program);
        programs.OpenProgram(program);
        EXPECT_EQ(Seen(Document().Scenes()), expected[static_cast<size_t>(program)]);
    }
}

TEST_F(ShowTest, TheTickServesSceneAndProgramRequestsOfModules) {
    TModule& scene = Add("p_testscene.dll", "level=1");
    scene.SetUsedForScene(true);
    AddScene(scene, 11, 0, -1);
    AddScene(scene, 12, 0, -1);
    fw::TProgramManager& programs = Document().Programs();
    ASSERT_TRUE(programs.NewProgram());
    programs.Select(1);
    answers.texts = {"Second"};
    programs.Rename(); // not the current program: its file takes the name
    Add("in_testhost.dll", "scene,program,once");
    ASSERT_EQ(Document().Scenes().CurrentScene(), 1);

    fw::TTickService& ticks = session->Ticks();
    ticks.ProcessTick(); // the pass asks; the tick serves the scene at once
    EXPECT_EQ(Document().Scenes().CurrentScene(), 0); // after the last scene, the first
    EXPECT_TRUE(ports.armed);                         // the program switch waits for the timer
    EXPECT_EQ(Document().Programs().CurrentProgram(), 0);
    ticks.LoadTimerFired();
    EXPECT_EQ(Document().Programs().CurrentProgram(), 1);
    EXPECT_EQ(Document().Programs().CurrentProgramName(), "Second");
}

} // namespace
