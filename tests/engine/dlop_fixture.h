#pragma once
// A program folder of the test's own with copies of the test DLOP, so each test chooses channel
// counts and exports without touching the shared test program folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "../common/temp_folder.h"
#include "platform/dynlib.h"

namespace fwtest {

using Lines = std::vector<std::string>;

// What the test DLOP logs when a module of it is made: channels is the count it reported.
inline Lines CreationCalls(int channels) {
    Lines lines{"init", "getname", "getnch"};
    for (int n = 1; n <= channels; ++n) lines.push_back("datain " + std::to_string(n) + " 0");
    return lines;
}

class DlopTest : public ::testing::Test {
protected:
    static inline const std::filesystem::path TestBin = FW_TEST_PROGRAM_DIR;

    DlopTest() {
        std::filesystem::create_directories(folder / "dlop");
        std::filesystem::create_directories(folder / "module");
    }

    std::string DlopPath(const std::string& name) const { return folder / ("dlop/" + name); }

    // Copies the test DLOP to dlop/<name>. The copy no longer exports the names in `without`:
    // each is renamed in the library's symbol tables, which lookups by the old name then miss.
    // Only the last letter moves, one down: a PE export table is searched as a sorted list.
    std::string Install(const std::string& name, std::initializer_list<const char*> without = {}) {
        std::string path = DlopPath(name);
        std::string bytes = ReadText((TestBin / "dlop" / "testdlop.dll").string());
        for (const char* gone : without) {
            const std::string key = std::string(gone) + '\0';
            int renamed = 0;
            for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1), ++renamed)
                --bytes[at + key.size() - 2];
            if (renamed == 0) ADD_FAILURE() << "the test DLOP holds no " << gone;
        }
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The channel count the copy of that name reports from now on.
    void SetChannels(const std::string& name, const std::string& count) {
        std::ofstream(DlopPath(name) + ".channels", std::ios::binary) << count;
    }
    void InstallModule(const std::string& name) {
        std::filesystem::copy_file(TestBin / "module" / name, folder / ("module/" + name));
    }

    // Runs the catalog over the folder and makes a host and a desktop on it.
    void Discover() {
        desktop.reset();
        host.reset();
        catalog = std::make_unique<fw::TCatalog>(folder.Path() + "/");
        catalog->Discover();
        host = std::make_unique<fw::TStandardHost>(settings, *catalog);
        host->SetKind(fw::ekComponentOut, &sources);
        desktop = NewDesktop();
    }
    std::unique_ptr<fw::TDesktop> NewDesktop() { return std::make_unique<fw::TDesktop>(*host, &port); }

    // Places a module as the menus do.
    fw::TModule& Place(const std::string& file, fw::TDesktop* on = nullptr) {
        fw::TDesktop& d = on ? *on : *desktop;
        return d.AddModule(10, true, d.NewModuleId(), file, 10);
    }
    // A source whose outputs send what fill writes into each output's values.
    fw::TModule& AddSource(int outputs, std::function<void(int output, FwValue* values)> fill) {
        ProbeShape shape;
        shape.inputs = 0;
        shape.outputs = outputs;
        shape.name = "Source";
        shape.action = [fill](int, int output, FwValue* values) -> uint8_t {
            fill(output, values);
            return 1;
        };
        sources.next.push_back(shape);
        return Place(fw::TCatalog::ComponentOutFile);
    }

    // Whether anyone holds the library at that path loaded.
    static bool IsLoaded(const std::string& path) { return fw::DynamicLibrary::IsLoaded(path); }

    TempFolder folder{"fw-dlop-"};
    std::unique_ptr<fw::TCatalog> catalog;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    ProbeKind sources;
    CountingPort port;
    std::unique_ptr<fw::TStandardHost> host;
    std::unique_ptr<fw::TDesktop> desktop;
};

} // namespace fwtest
