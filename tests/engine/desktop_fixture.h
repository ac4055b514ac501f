#pragma once
// A desktop over the test program folder, with probe modules whose behaviour a test sets.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "platform/dynlib.h"

#include "../common/extension_log.h"

namespace fwtest {

// The call log of a test extension, read through the library the host loaded.
class ExtensionLog {
public:
    explicit ExtensionLog(const std::string& path) : lib_(fw::DynamicLibrary::Open(path)) {
        if (!lib_) ADD_FAILURE() << "cannot load " << path;
        Reset();
    }
    std::vector<std::string> Lines() const { return ReadExtensionLog(*lib_); }
    // Only the lines that start with prefix.
    std::vector<std::string> Lines(const std::string& prefix) const {
        std::vector<std::string> all = Lines(), kept;
        for (auto& line : all)
            if (line.rfind(prefix, 0) == 0) kept.push_back(line);
        return kept;
    }
    void Reset() const { lib_->Function<void (*)()>("fwtest_reset")(); }

private:
    std::unique_ptr<fw::DynamicLibrary> lib_;
};

// A module made in the test: pin counts and action chosen per instance.
struct ProbeShape {
    int inputs = 1;
    int outputs = 1;
    std::string name = "Probe";
    int width = -1, height = -1, inputsTop = -1, titleTop = -1, outputsTop = -1;
    bool nullRecord = false;
    // in, out, values: the result says whether the values go on.
    std::function<uint8_t(int, int, FwValue*)> action;
};

class ProbeKind : public fw::IModuleKind {
public:
    std::deque<ProbeShape> next; // the shape of each module to make, in order
    std::vector<std::string> destroyed;
    bool feedsZeros = false; // as the Lua kind

    TModuleRecord* Create(fw::TModule&, const fw::TExternal&, void* panel, fw::TModuleOps& ops) override;
    bool FeedsZeros() const override { return feedsZeros; }
};

// The message of the error that run ends with, empty when it ends without one.
inline std::string ErrorOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const fw::Exception& e) {
        return e.what();
    }
    return "";
}

// A port that measures titles at 7 pixels a character and counts what it was told.
struct CountingPort : fw::IDesktopPort {
    int pinChanges = 0;
    int panelsMade = 0;
    int panelsDestroyed = 0;
    int fixedTitleWidth = -1;
    void* CreatePanel(fw::TModule&) override {
        ++panelsMade;
        return this;
    }
    void DestroyPanel(fw::TModule&) override { ++panelsDestroyed; }
    void PinChanged(fw::TConnector&) override { ++pinChanges; }
    int TitleWidth(const std::string& title) override {
        return fixedTitleWidth >= 0 ? fixedTitleWidth : static_cast<int>(title.size()) * 7;
    }
};

// A counting port that also keeps the faults it was told of, as "<module title>: <message>".
struct FaultPort : CountingPort {
    std::vector<std::string> faults;
    void ModuleFaulted(fw::TModule& module, const std::string& message) override {
        faults.push_back(module.GetTitle() + ": " + message);
    }
};

class DesktopTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Adds a module of that file, visible, with its own id; opens it with settings when given.
    fw::TModule& Add(const std::string& file, const char* settings = nullptr);
    // Adds a probe (on the pseudo file out_compout.dll) or, with lua, a Lua-kind probe.
    fw::TModule& AddProbe(ProbeShape shape, bool lua = false);
    static void Link(fw::TModule& from, int output, fw::TModule& to, int input) {
        from.Output(output).Connect(&to, input);
    }
    static std::string ModulePath(const std::string& file);

    static fw::TCatalog* catalog;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    std::unique_ptr<fw::TStandardHost> host;
    ProbeKind probes;
    ProbeKind luaProbes;
    CountingPort port;
    std::unique_ptr<fw::TDesktop> desktop;
    int nextId = 1;
};

} // namespace fwtest
