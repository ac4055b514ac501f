// A level shown as large text, under a caption, on one of the program's scales. The display
// is in the details window: the host paints module panels itself.
#include <string>

#include "device_module.h"

namespace {

struct Text {
    TModuleRecord rec{};
    std::string caption;
    fwdev::Scale scale = fwdev::Scale::Percent;
    uint16_t level = 0; // mean of the last arrival
    void* view = nullptr;
};

Text* Of(TModuleRecord* rec) { return fwdev::Of<Text>(rec); }

// A caption as the view takes it, typed, pasted or read from a desktop XML file: one line, each
// line break a space, without the "|" and "," the desktop's text form separates its fields with.
std::string Caption(std::string_view text) {
    std::string caption;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue; // CR LF: one break
        if (c == '\r' || c == '\n') caption += ' ';
        else if (c != '|' && c != ',') caption += c;
    }
    return std::string(fwdev::Trim(caption));
}

// "CAPTION,SCALE": the caption first, as stored desktops give it; an unreadable scale gives %.
void Read(Text& t, std::string_view settings) {
    std::vector<std::string_view> f = fwdev::Split(settings, ',');
    f.resize(2);
    t.caption = Caption(f[0]);
    if (!fwdev::ReadScale(f[1], t.scale)) t.scale = fwdev::Scale::Percent;
}

} // namespace

#ifdef FWDEV_VIEW
#include "text_view.inc"
#endif

FW_EXPORT int32_t FW_CALL init(char* buffer, int32_t size) { return fwdev::CopyOut("OBig Text|Displays", buffer, size); }

FW_EXPORT TModuleRecord* FW_CALL create(void* panel) {
    return fwdev::Create<Text>(panel, "Big Text", 1, "level|", 0, "");
}

FW_EXPORT void FW_CALL destroy(TModuleRecord* rec) { delete Of(rec); }

FW_EXPORT uint8_t FW_CALL action(TModuleRecord* rec, int32_t input, int32_t, const char*, const char*,
                                 FwValue* values) {
    if (input == 1) Of(rec)->level = fw_mean_level(values);
    return 0;
}

FWDEV_VIEW_EXPORTS(Text)

FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) { Read(*Of(rec), settings); }

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    Text* t = Of(rec);
    return fwdev::CopyOut(t->caption + "," + fwdev::ScaleName(t->scale), buffer, size);
}
