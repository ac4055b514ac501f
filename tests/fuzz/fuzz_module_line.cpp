// Module lines as a paste or a file hands them over: every line either makes a module or fails
// with the system's error, and every module made writes a line that reads back the same.

#include <cstdint>
#include <cstdio>
#include <memory>

#include "engine/core/errors.h"
#include "engine/desktop/module_line.h"
#include "engine/desktop/text_format.h"
#include "platform/files.h"
#include "fuzz_host.h"

namespace {

using fw::TModule;

void ExpectSame(const TModule& a, const TModule& b) {
    auto differ = [&](const char* what) { fwfuzz::Fail(std::string(what) + " changed for line " + fw::ModuleToLine(a, true)); };
    if (a.FileName() != b.FileName()) differ("file");
    if (a.Id() != b.Id()) differ("id");
    if (a.Top != b.Top || a.Left != b.Left) differ("position");
    if (a.Layer() != b.Layer()) differ("layer");
    if (fw::ColorToRgb(a.GetColor()) != fw::ColorToRgb(b.GetColor())) differ("colour");
    if (a.GetTitle() != b.GetTitle()) differ("title");
    if (a.ExcludeFromFadeTime != b.ExcludeFromFadeTime) differ("fade flag");
    if (a.SaveSettings() != b.SaveSettings()) differ("settings");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fwfuzz::FuzzHost& fuzz = fwfuzz::Host();
    fw::TDesktop desktop(fuzz.host);
    const std::vector<std::string> lines = fw::SplitLines(std::string(reinterpret_cast<const char*>(data), size));
    for (size_t i = 0; i < lines.size(); ++i) {
        // Even lines as the text file reads them, odd ones as a paste does.
        bool paste = i % 2 == 1;
        try {
            fw::ReadModuleLine(lines[i], desktop, !paste, paste, paste ? 40 : 0, paste ? -40 : 0);
        } catch (const fw::Exception&) {
            // a missing extension or a second DLOP: the system's message
        }
    }

    for (TModule* module : desktop.Modules()) {
        std::string loss;
        std::string line = fw::ModuleToLine(*module, true, &loss);
        if (line.find_first_of("\r\n") != std::string::npos) fwfuzz::Fail("a line break in " + line);
        if (!loss.empty()) fwfuzz::Fail("a module read from a line loses " + loss);
        fw::TDesktop other(fuzz.host);
        ExpectSame(*module, fw::ReadModuleLine(line, other, true, false, 0, 0));
    }
    return 0;
}
