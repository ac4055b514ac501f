#pragma once
// What every fuzz target reads into: desktops over the test program folder, whose catalog is
// found once. Kinds the engine does not bind yet (components, Lua, DLOPs, the component pins)
// get a plain stand-in, so every catalogued file can be placed and linked.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "engine/desktop/desktop.h"
#include "../common/keeping_kind.h"
#include "engine/kinds/standard_host.h"

namespace fwfuzz {

// Says nothing and takes the first DLOP it is offered.
struct QuietPrompts : fw::IUserPrompts {
    int messages = 0;
    void ShowMessage(const std::string&, const std::string&) override { ++messages; }
    bool PickDlop(const std::vector<std::string>& dlops, std::string& chosen) override {
        chosen = dlops.front();
        return true;
    }
};

struct FuzzHost {
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    fw::TCatalog catalog{FW_TEST_PROGRAM_DIR "/"};
    fw::TStandardHost host{settings, catalog};
    QuietPrompts prompts;
    // Two inputs, two outputs; keeps its settings and passes values on.
    fwtest::KeepingKind standIn{
        {.name = "Stand-in", .inputs = 2, .outputs = 2, .inputNames = "a|b|", .outputNames = "c|d|", .passesOn = 1}};

    FuzzHost() {
        catalog.Discover();
        settings.ShowLayer.fill(true);
        host.Prompts = &prompts;
        for (fw::ExternalKind kind : {fw::ekComponent, fw::ekComponentIn, fw::ekComponentOut, fw::ekLua, fw::ekDLOP})
            if (!host.Kind(kind)) host.SetKind(kind, &standIn);
    }
};

// Made on first use and kept for the run: the catalog holds the loaded module libraries.
inline FuzzHost& Host() {
    static FuzzHost* host = new FuzzHost;
    return *host;
}

// A broken property: stop with the reason, so the fuzzer keeps the input.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "property broken: %s\n", what.c_str());
    std::abort();
}

} // namespace fwfuzz
