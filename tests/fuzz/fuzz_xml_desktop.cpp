// Desktop XML as it may come from a hand edit, another program's clipboard or a cut-off file.
// Reading it must end in modules or in one of the reader's own errors, never a crash or a hang;
// and what was read must write out and read back as exactly the same document.

#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "engine/app/catalog.h"
#include "engine/app/errors.h"
#include "engine/app/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/xml_format.h"

namespace {

struct Host {
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    fw::TCatalog catalog{FW_TEST_PROGRAM_DIR "/"};
    fw::THostContext context{settings, catalog};
    Host() { catalog.Discover(); }
};

Host& Shared() {
    static Host host;
    return host;
}

void Check(bool holds) {
    if (!holds) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Host& host = Shared();
    std::string text(reinterpret_cast<const char*>(data), size);

    // Pasted: new ids, links among the copies, an offset.
    {
        fw::TDesktop desktop(host.context);
        try {
            fw::LoadFromXmlText(desktop, text, fw::ClipboardXmlRoot, 13, -13);
        } catch (const fw::Exception&) {
        }
    }

    // Read as a file (whatever the root is called, to reach the passes more often).
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size())) return 0;
    fw::TDesktop desktop(host.context);
    try {
        fw::ReadModulesXml(desktop, document.document_element(), 0, 0, false, false, false);
    } catch (const fw::Exception&) {
    }
    std::string written = fw::BuildXml(desktop, fw::DesktopXmlRoot, false);
    pugi::xml_document again;
    Check(again.load_buffer(written.data(), written.size()));
    fw::TDesktop copy(host.context);
    fw::ReadModulesXml(copy, again.document_element(), 0, 0, false, false, false); // must not throw
    Check(copy.Modules().size() == desktop.Modules().size());
    Check(fw::BuildXml(copy, fw::DesktopXmlRoot, false) == written);
    return 0;
}
