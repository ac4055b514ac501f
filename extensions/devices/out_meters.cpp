// A bank of eight meters, one per input, with the level as a number on a chosen scale and an
// optional peak mark. The display is in the details window.
#include <array>
#include <new>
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

Meters* Of(TModuleRecord* rec) { return static_cast<Meters*>(rec->Data); }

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
    Meters* m = new (std::nothrow) Meters;
    if (!m) return nullptr;
#ifdef FWDEV_VIEW
    const bool view = true;
#else
    const bool view = false;
#endif
    fwdev::FillRecord(m->rec, panel, "Meter Bank", Inputs, "meter 1|meter 2|meter 3|meter 4|meter 5|meter 6|meter 7|meter 8|",
                      0, "", m, view);
    return &m->rec;
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { delete Of(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*,
                                 FwValue* values) {
    if (input >= 1 && input <= Inputs) Of(rec)->level[static_cast<size_t>(input - 1)] = fwdev::Mean(values);
    return 0;
}

FW_EXPORT void FW_CALL show(TModuleRecord* rec, void* window) {
#ifdef FWDEV_VIEW
    Meters* m = Of(rec);
    if (!m->view) m->view = ShowView(*m, window);
#else
    (void)rec; (void)window;
#endif
}

FW_EXPORT void FW_CALL hide(TModuleRecord* rec) {
#ifdef FWDEV_VIEW
    Meters* m = Of(rec);
    HideView(m->view);
    m->view = nullptr;
#else
    (void)rec;
#endif
}

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) { Read(*Of(rec), settings); }

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    Meters* m = Of(rec);
    return fwdev::CopyOut(std::string("scale=") + fwdev::ScaleName(m->scale) + ";peak=" + (m->peaks ? "1" : "0"),
                          buffer, size);
}
