// Upright bars of eight inputs, as a band display; "l" and "r" zoom into the left or the right
// half (inputs 1-4 or 5-8). The display is in the details window.
#include "out_bands.h"

#include "fw_settings.h"

using bands::Bands;

namespace {

// The whole settings text: "l", "r", or anything else for all inputs.
const char* const ZoomNames[] = {"", "l", "r"};
const FwSetting ZoomSetting = fwkit::Name("zoom", ZoomNames, bands::All);

} // namespace

FW_DISPLAY_EXPORTS(Bands, "OBands|Displays", "Bands",
                   "band 1|band 2|band 3|band 4|band 5|band 6|band 7|band 8|", bands::ShowView)

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    fwkit::Of<Bands>(rec).zoom = fwkit::Parse(ZoomSetting, settings).value_or(ZoomSetting.fallback);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    return fwkit::CopyOut(fwkit::Format(ZoomSetting, fwkit::Of<Bands>(rec).zoom), buffer, size);
}
