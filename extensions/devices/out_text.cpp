// A level shown as large text, under a caption, on one of the program's scales. The display
// is in the details window: the host paints module panels itself.
#include "out_text.h"

#include "fw_settings.h"

using bigtext::Text;

namespace {

const FwSetting Scale = fwkit::Name("scale", fwkit::ScaleNames, fwkit::Percent);

} // namespace

std::string bigtext::Caption(std::string_view text) {
    std::string caption;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue; // CR LF: one break
        if (c == '\r' || c == '\n') caption += ' ';
        else if (c != '|' && c != ',') caption += c;
    }
    return std::string(fwkit::Trim(caption));
}

FW_DISPLAY_EXPORTS(Text, "OBig Text|Displays", "Big Text", "level|", bigtext::ShowView)

// "CAPTION,SCALE": the caption first, as stored desktops give it.
FW_EXPORT void FW_CALL open(TModuleRecord* rec, const char* settings) {
    Text& t = fwkit::Of<Text>(rec);
    std::vector<std::string_view> fields = fwkit::Split(settings, ',', 2);
    t.caption = bigtext::Caption(fields[0]);
    t.scale = fwkit::Parse(Scale, fields[1]).value_or(Scale.fallback);
}

FW_EXPORT int32_t FW_CALL save(TModuleRecord* rec, char* buffer, int32_t size) {
    const Text& t = fwkit::Of<Text>(rec);
    return fwkit::CopyOut(t.caption + "," + fwkit::Format(Scale, t.scale), buffer, size);
}
