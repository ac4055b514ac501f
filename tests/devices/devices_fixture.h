#pragma once
// The shipped device modules, loaded from the real program folder and driven through their
// records as the host drives them.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/catalog.h"
#include "engine/app/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "platform/dynlib.h"

namespace fwdev_test {

inline std::string ProgramFolder() { return FW_PROGRAM_DIR "/"; }

struct RecordingPrompts : fw::IUserPrompts {
    std::vector<std::string> messages;
    void ShowMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + ": " + text);
    }
    bool PickDlop(const std::vector<std::string>&, std::string&) override { return false; }
};

class DeviceTest : public ::testing::Test {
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
    void TearDown() override { desktop.reset(); }

    fw::TModule& Add(const std::string& file, const char* settingsText = nullptr) {
        fw::TModule& m = desktop->AddModule(10, true, std::to_string(nextId++), file, 10);
        if (settingsText) m.OpenSettings(settingsText);
        return m;
    }
    // What a source sends out of an output this pass; every sample must carry the same level.
    static int Out(fw::TModule& m, int output) {
        std::vector<FwValue> values(FW_VALUE_COUNT, 7777);
        EXPECT_EQ(m.Ops().action(m.Rec(), 0, output, "", "", values.data()), 1);
        EXPECT_TRUE(std::all_of(values.begin(), values.end(), [&](FwValue v) { return v == values[0]; }));
        return values[0];
    }
    // Polls the condition on the outputs until it holds or the time is up.
    static bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    // An export of the module's own library, looked up in the copy the host loaded.
    template <typename F>
    static F Export(const std::string& file, const char* name) {
        static std::vector<std::unique_ptr<fw::DynamicLibrary>> held;
        held.push_back(fw::DynamicLibrary::Open(ProgramFolder() + "module/" + file));
        return held.back() ? held.back()->Function<F>(name) : nullptr;
    }

    static fw::TCatalog* catalog;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    RecordingPrompts prompts;
    std::unique_ptr<fw::THostContext> host;
    std::unique_ptr<fw::TDesktop> desktop;
    int nextId = 1;
};

inline fw::TCatalog* DeviceTest::catalog = nullptr;

} // namespace fwdev_test
