// Desktop XML as it may come from a hand edit, another program's clipboard or a cut-off file.
// Reading it must end in modules or in one of the reader's own errors, never a crash or a hang;
// and what was read must write out and read back as exactly the same document.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/errors.h"
#include "engine/desktop/xml_format.h"
#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fwfuzz::FuzzHost& host = fwfuzz::Host();
    std::string text(reinterpret_cast<const char*>(data), size);

    // Pasted: new ids, links among the copies, an offset.
    {
        fw::TDesktop desktop(host.host);
        try {
            fw::LoadFromXmlText(desktop, text, fw::ClipboardXmlRoot, 13, -13);
        } catch (const fw::Exception&) {
        }
    }

    // Read as a file, whatever the root is called, so the passes are reached more often.
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return 0;
    fw::TDesktop desktop(host.host);
    try {
        fw::ReadModulesXml(desktop, document.document_element(), 0, 0, false, false, false);
    } catch (const fw::Exception&) {
    }
    std::vector<std::string> warnings;
    std::string written = fw::BuildXml(desktop, fw::DesktopXmlRoot, false, &warnings);
    // Characters no XML can hold are written as spaces, and the user is told: ids that differed
    // only there may now be one, so the links among them settle at the next reading.
    for (int round = warnings.empty() ? 1 : 2; round > 0; --round) {
        pugi::xml_document again;
        if (!again.load_buffer(written.data(), written.size())) fwfuzz::Fail("the written document does not parse");
        fw::TDesktop copy(host.host);
        try {
            fw::ReadModulesXml(copy, again.document_element(), 0, 0, false, false, false);
        } catch (const fw::Exception& e) {
            fwfuzz::Fail(std::string("the written document does not read: ") + e.what());
        }
        std::string rewritten = fw::BuildXml(copy, fw::DesktopXmlRoot, false);
        if (round == 1 && rewritten != written) fwfuzz::Fail("the copy writes differently");
        written = rewritten;
    }
    return 0;
}
