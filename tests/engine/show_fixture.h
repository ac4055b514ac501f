#pragma once
// A whole show without a window: a session over the test program folder whose clock never
// runs; ticks and the load timer are driven by hand.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop_fixture.h"
#include "scripted_questions.h"
#include "../common/temp_folder.h"

#include "engine/app/session.h"

namespace fwtest {

// The clock is never started: the test runs ticks and the load timer by hand.
struct ManualPorts : fw::IMainThreadWaker, fw::ILoadTimer {
    void WakeMainThread() override {}
    void Arm(int) override { armed = true; }
    bool armed = false;
};

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        session = std::make_unique<fw::TSession>(settings, FW_TEST_PROGRAM_DIR "/",
                                                 fw::TSessionPorts{ports, ports, nullptr, nullptr});
        session->Catalog().Discover();
        answers.defaultYes = true; // save the desktop first when a program is added
        Document().Programs().SetQuestions(&answers);
        Document().SaveCommand = [this] {
            Document().SaveDesktop(folder / "a.fwd");
            return true;
        };
        Document().NewDesktop();
    }
    fw::TDocument& Document() { return session->Document(); }
    fw::TDesktop& Desktop() { return session->Desktop(); }
    fw::TModule& Add(const std::string& file, const std::string& settingsText) {
        fw::TModule& m = Desktop().AddModule(10, true, Desktop().NewModuleId(), file, 10);
        m.OpenSettings(settingsText);
        return m;
    }
    // A scene holding the scene module at the given level, with its fade and advance times.
    void AddScene(fw::TModule& scenes, int level, int fade, int advance) {
        scenes.OpenSettings("level=" + std::to_string(level));
        fw::TSceneManager& manager = Document().Scenes();
        manager.Fade().Set(fade);
        manager.Add();
        manager.ApplyProperties(advance);
    }

    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    ManualPorts ports;
    fwtest::ScriptedQuestions answers;
    fwtest::TempFolder folder{"fw-show-"};
    std::unique_ptr<fw::TSession> session;
};

} // namespace fwtest
