#pragma once
// The live modules as the program's own folder holds them, on a desktop of the engine, each
// library's time set by the test through the seam every live library exports.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../common/module_fixture.h"
#include "platform/dynlib.h"

namespace livetest {

constexpr int Full = 5119;

class LiveTest : public fwtest::ModuleDesktopTest {
protected:
    static void TearDownTestSuite() {
        libraries().clear();
        fwtest::ModuleDesktopTest::TearDownTestSuite();
    }

    // A module of that file, its library's clock at time 0 unless set otherwise.
    fw::TModule& Add(const std::string& file, const char* settingsText = nullptr) {
        fw::TModule& m = fwtest::ModuleDesktopTest::Add(file, settingsText);
        if (!clocked_.count(file)) SetTime(file, 0);
        return m;
    }
    // The time every module of that library reads from now on.
    void SetTime(const std::string& file, int64_t ms) {
        auto& lib = libraries()[file];
        if (!lib) lib = fw::DynamicLibrary::Open(fwtest::ProgramFolder() + "module/" + file);
        ASSERT_TRUE(lib) << file;
        auto set = lib->Function<void (*)(int64_t)>("fwlive_set_time");
        ASSERT_NE(set, nullptr) << file;
        set(ms);
        clocked_[file] = ms;
    }
    // The call the pass makes: values in, the level of the array that goes out (-1: nothing).
    static int Act(fw::TModule& m, int input, int output, int level, const char* linkedInputs = "") {
        std::vector<FwValue> values(FW_VALUE_COUNT, static_cast<FwValue>(level));
        return Act(m, input, output, values.data(), linkedInputs);
    }
    static int Act(fw::TModule& m, int input, int output, FwValue* values, const char* linkedInputs = "") {
        if (!m.Ops().action(m.Rec(), input, output, linkedInputs, "", values)) return -1;
        uint32_t sum = 0;
        for (int i = 0; i < FW_VALUE_COUNT; ++i) sum += values[i];
        return static_cast<int>((sum + FW_VALUE_COUNT / 2) / FW_VALUE_COUNT);
    }
    // One pass of a source: the levels of all its outputs, as the pass asks for them.
    static std::vector<int> Levels(fw::TModule& m) {
        std::vector<int> levels;
        for (int k = 1; k <= m.OutputCount(); ++k) levels.push_back(Act(m, 0, k, 0));
        return levels;
    }
    static void Press(fw::TModule& m, uint32_t key) { m.ForwardKey(key, 1); }
    static void Release(fw::TModule& m, uint32_t key) { m.ForwardKey(key, static_cast<int32_t>(0xC0000001u)); }

    static std::map<std::string, std::unique_ptr<fw::DynamicLibrary>>& libraries() {
        static std::map<std::string, std::unique_ptr<fw::DynamicLibrary>> open;
        return open;
    }

private:
    std::map<std::string, int64_t> clocked_;
};

} // namespace livetest
