// Upright bars of eight inputs, as a band display; "l" and "r" zoom into the left or the right
// half (inputs 1-4 or 5-8). The display is in the details window.
#include <array>

#include "device_module.h"

namespace {

constexpr int Inputs = 8;

enum class Zoom { All, Left, Right };

struct Bands {
    TModuleRecord rec{};
    Zoom zoom = Zoom::All;
    std::array<uint16_t, Inputs> level{};
    void* view = nullptr;
};

Bands* Of(TModuleRecord* rec) { return fwdev::Of<Bands>(rec); }

} // namespace

#ifdef FWDEV_VIEW
#include "bands_view.inc"
#endif

FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) { return fwdev::CopyOut("OBands|Displays", buffer, size); }

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    return fwdev::Create<Bands>(panel, "Bands", Inputs, "band 1|band 2|band 3|band 4|band 5|band 6|band 7|band 8|", 0,
                                "");
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { delete Of(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*,
                                 FwValue* values) {
    return fwdev::TakeLevel(Of(rec)->level, input, values);
}

FWDEV_VIEW_EXPORTS(Bands)

// "l", "r", or anything else for all inputs.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    std::string_view s = fwdev::Trim(settings);
    Of(rec)->zoom = s == "l" ? Zoom::Left : s == "r" ? Zoom::Right : Zoom::All;
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    Zoom z = Of(rec)->zoom;
    return fwdev::CopyOut(z == Zoom::Left ? "l" : z == Zoom::Right ? "r" : "", buffer, size);
}
