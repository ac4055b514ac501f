#pragma once
// The shipped device modules, loaded from the real program folder and driven through their
// records as the host drives them.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../common/module_fixture.h"
#include "platform/dynlib.h"

namespace fwdev_test {

using fwtest::ProgramFolder;

class DeviceTest : public fwtest::ModuleDesktopTest {
protected:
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
};

} // namespace fwdev_test
