// A bank of eight meters, one per input, with the level as a number on a chosen scale and an
// optional peak mark. The display is in the details window.
#include <array>
#include <string>

#include "device_module.h"

namespace {

constexpr int Inputs = 8;

struct Meters {
    TModuleRecord rec{};
    fwdev::Scale scale = fwdev::Scale::Percent;
    bool peaks = true;
    std::array<uint16_t, Inputs> level{};
    void* view = nullptr;
};

Meters* Of(TModuleRecord* rec) { return fwdev::Of<Meters>(rec); }

// "scale=NAME;peak=0|1": what cannot be read keeps its default.
void Read(Meters& m, std::string_view text) {
    m.scale = fwdev::Scale::Percent;
    m.peaks = true;
    fwdev::ForEachItem(text, [&](std::string_view key, std::string_view value) {
        long n = 0;
        fwdev::Scale s;
        if (key == "scale" && fwdev::ReadScale(value, s)) m.scale = s;
        else if (key == "peak" && fwdev::ReadInt(value, 0, 1, n)) m.peaks = n == 1;
    });
}

} // namespace

#ifdef FWDEV_VIEW
#include "meters_view.inc"
#endif

FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) { return fwdev::CopyOut("OMeter Bank|Displays", buffer, size); }

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    return fwdev::Create<Meters>(panel, "Meter Bank", Inputs,
                                 "meter 1|meter 2|meter 3|meter 4|meter 5|meter 6|meter 7|meter 8|", 0, "");
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { delete Of(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*,
                                 FwValue* values) {
    return fwdev::TakeLevel(Of(rec)->level, input, values);
}

FWDEV_VIEW_EXPORTS(Meters)

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) { Read(*Of(rec), settings); }

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    Meters* m = Of(rec);
    return fwdev::CopyOut(std::string("scale=") + fwdev::ScaleName(m->scale) + ";peak=" + (m->peaks ? "1" : "0"),
                          buffer, size);
}
