#pragma once
// A desktop as the file readers see it: its messages recorded, its visibility changes kept, and a
// fresh folder for the files of each test.

#include <memory>
#include <vector>

#include "../common/recording_prompts.h"
#include "../common/temp_folder.h"
#include "desktop_fixture.h"

namespace fwtest {

struct ViewPort : CountingPort {
    std::vector<bool> shown;
    void SetVisible(bool visible) override { shown.push_back(visible); }
};

class FormatTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        host->Prompts = &prompts;
        desktop = std::make_unique<fw::TDesktop>(*host, &view);
    }
    void TearDown() override { desktop.reset(); } // its modules still talk to the view, which goes first

    RecordingPrompts prompts;
    ViewPort view;
    TempFolder folder{"fw-format-"};
};

} // namespace fwtest
