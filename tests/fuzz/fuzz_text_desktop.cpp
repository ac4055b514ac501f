// Desktop text files: any bytes read to a desktop (or to a "Corrupt file" message or the
// system's error), the desktop runs a processing pass, and what it writes reads back to the
// same file.

#include <cstdint>
#include <cstdio>

#include "engine/core/errors.h"
#include "engine/desktop/text_format.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fwfuzz::FuzzHost& fuzz = fwfuzz::Host();
    fw::TDesktop desktop(fuzz.host);
    try {
        fw::LoadFromText(desktop, std::string(reinterpret_cast<const char*>(data), size));
    } catch (const fw::Exception&) {
        // a missing extension or a second DLOP: the system's message; what was read stays
    }
    desktop.Process();

    std::vector<std::string> warnings;
    std::string written = fw::DesktopToText(desktop, &warnings);
    if (!warnings.empty()) fwfuzz::Fail("writing a desktop read from a file warns: " + warnings.front());

    fw::TDesktop again(fuzz.host);
    int messages = fuzz.prompts.messages;
    fw::LoadFromText(again, written);
    if (fuzz.prompts.messages != messages) fwfuzz::Fail("a written desktop reads back as corrupt:\n" + written);
    if (fw::DesktopToText(again) != written) fwfuzz::Fail("a written desktop reads back changed:\n" + written);
    return 0;
}
