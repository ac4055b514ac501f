// A bank of eight meters, one per input, with the level as a number on a chosen scale and an
// optional peak mark. The display is in the details window.
#include "out_meters.h"

#include "fw_settings.h"

using meters::Meters;

namespace {

const FwSetting Scale = fwkit::Name("scale", fwkit::ScaleNames, fwkit::Percent);
const FwSetting Peak = fwkit::Int("peak", 0, 1, 1);

} // namespace

FW_DISPLAY_EXPORTS(Meters, "OMeter Bank|Displays", "Meter Bank",
                   "meter 1|meter 2|meter 3|meter 4|meter 5|meter 6|meter 7|meter 8|", meters::ShowView)

// "scale=NAME;peak=0|1".
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Meters& m = fwkit::Of<Meters>(rec);
    const fwkit::Items items(settings);
    m.scale = items.Int(Scale);
    m.peaks = items.Int(Peak);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    const Meters& m = fwkit::Of<Meters>(rec);
    return fwkit::CopyOut(fwkit::Text().Add(Scale, m.scale).Add(Peak, m.peaks).str(), buffer, size);
}
