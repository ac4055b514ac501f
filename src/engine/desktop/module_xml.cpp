/*
 * Writes a module and its outgoing links as an XML element and builds modules back from such
 * elements. On the way out text goes from the system encoding to UTF-8 and then through an
 * escaper; on the way in it is converted back, and element text is normalized unless exact
 * settings are supplied. Reading takes two rounds: ReadModuleElement makes the module and records
 * its new id in the translation map, if there is one, and ReadModuleLinks connects its outputs.
 * Target modules must be on the desktop before the second round, because a link whose target is
 * not found is dropped without a message.
 */
#include "engine/desktop/module_xml.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/module_line.h"
#include "engine/module/module.h"
#include "platform/system_text.h"

namespace fw {
namespace {

// XML readers allow blanks around a number.
int StrToIntDef(const std::string& text, int fallback) { return ReadDecimal<int>(TrimBlanks(text)).value_or(fallback); }

// Reads up to two hex digits at pos and gives 0 for anything else. The size check and the digit
// check together keep substr and stoi from throwing: past the end of "#FF" the result is 0, and a
// lone last digit "F" reads as 15.
int HexByte(const std::string& text, size_t pos) {
    if (pos >= text.size()) return 0;
    std::string digits = text.substr(pos, 2);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return 0;
    return std::stoi(digits, nullptr, 16);
}

// Stored positions are whatever a file says: an offset must not overflow them.
int Shift(int value, int delta) {
    // Added in the wider type and then clamped, so INT_MAX plus 20 stays INT_MAX.
    long long sum = static_cast<long long>(value) + delta;
    return static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX));
}

// All the character data inside the element, nested elements included, in document order.
std::string TextContent(const pugi::xml_node& element) {
    std::string text;
    // An explicit stack replaces recursion, so deeply nested elements in a file cannot exhaust the
    // call stack.
    std::vector<pugi::xml_node> pending{element};
    while (!pending.empty()) {
        pugi::xml_node node = pending.back();
        pending.pop_back();
        // Comments and processing instructions add nothing to the text.
        if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) text += node.value();
        // Pushed last child first, so the first child comes off next.
        for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) pending.push_back(child);
    }
    return text;
}

// A missing attribute gives an empty string, since pugixml returns a null attribute whose value is
// "".
std::string Attribute(const pugi::xml_node& element, const char* name) {
    return Utf8ToSystem(element.attribute(name).value());
}

std::string Normalized(const pugi::xml_node& element) { return NormalizeText(Utf8ToSystem(TextContent(element))); }

std::string HexColor(TColor rgb) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text = "#";
    // Red comes first, which is the order ReadModuleElement expects at positions 1, 3 and 5, after
    // the "#". Red 255, green 128 and blue 0 give "#FF8000".
    for (uint8_t byte : {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)}) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

} // namespace

bool XmlCanHold(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return XmlCanHold(c); });
}

std::string EscapeXmlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '&': out += "&amp;"; break;
        // A reader turns a CR without its LF into a line feed: keep it a CR.
        case '\r':
            // A CR before an LF can stay raw: the reader reduces the pair to a line feed, and
            // NormalizeText makes it CR LF again.
            out += i + 1 < text.size() && text[i + 1] == '\n' ? "\r" : "&#13;";
            break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += XmlCanHold(c) ? c : ' ';
        }
    }
    return out;
}

std::string EscapeXmlAttribute(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        // A reader turns raw blanks of these kinds into spaces.
        case '\t': out += "&#9;"; break;
        case '\n': out += "&#10;"; break;
        case '\r': out += "&#13;"; break;
        // One character at a time is enough here, because CR, the only case in EscapeXmlText that
        // looks ahead, is handled above.
        default: out += EscapeXmlText(std::string(1, c));
        }
    }
    return out;
}

// Trims each line, joins the lines with CR LF and trims the whole, so indentation and blank lines
// at the ends vanish while blank lines inside stay: "  a \n\n b " becomes "a\r\n\r\nb". Text that
// already has CR LF gains no second CR, as the trim takes the old one off first.
std::string NormalizeText(const std::string& text) {
    std::string joined;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        joined += TrimBlanks(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        joined += "\r\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return TrimBlanks(joined);
}

std::string OutputToXml(const TOutput& output) {
    // This test must come first, because the target module is dereferenced below. ModuleToXml
    // skips the empty result.
    if (!output.IsLinked()) return std::string();
    return "<output number=\"" + std::to_string(output.Number()) + "\" targetid=\"" +
           EscapeXmlAttribute(SystemToUtf8(output.TargetModule()->Id())) + "\" targetinput=\"" +
           std::to_string(output.TargetInput()) + "\" />";
}

std::string ModuleToXml(TModule& module, std::string* loss) {
    std::string settings = module.SaveSettings();
    const bool titled = module.GetTitle() != module.Name();
    std::string xml = "<module id=\"" + EscapeXmlAttribute(SystemToUtf8(module.Id())) + "\" top=\"" +
                      std::to_string(module.Top) + "\" left=\"" + std::to_string(module.Left) + "\"";
    // Layers below 1 are not written; a missing attribute reads back as 0.
    if (module.Layer() >= 1) xml += " layer=\"" + std::to_string(module.Layer()) + "\"";
    xml += ">\r\n";
    xml += "<file>" + EscapeXmlText(SystemToUtf8(module.FileName())) + "</file>";
    if (titled) xml += "<title>" + EscapeXmlText(SystemToUtf8(module.GetTitle())) + "</title>";
    TColor rgb = ColorToRgb(module.GetColor());
    if (rgb != BtnFaceRgb) xml += "<color>" + HexColor(rgb) + "</color>";
    // The element has the opposite sense of the member: it is present when the module takes part
    // in the fade time, and a file without it reads back as excluded.
    if (!module.ExcludeFromFadeTime) xml += "<fadetime />";
    if (!settings.empty()) xml += "<settings>" + EscapeXmlText(SystemToUtf8(settings)) + "</settings>";
    xml += "\r\n";
    // Outputs are numbered from 1, here and in the number attribute.
    for (int k = 1; k <= module.OutputCount(); ++k) {
        std::string output = OutputToXml(module.Output(k));
        if (!output.empty()) xml += output + "\r\n";
    }
    xml += "</module>";

    if (loss) {
        std::vector<const char*> lost;
        // The tests run on the unescaped values, because the escapers have already put a space in
        // place of each character XML cannot hold. An unwritten title cannot be lost, hence the
        // titled check.
        if (!XmlCanHold(module.FileName())) lost.push_back("the file name");
        if (!XmlCanHold(module.Id())) lost.push_back("the id");
        if (titled && !XmlCanHold(module.GetTitle())) lost.push_back("the title");
        if (!XmlCanHold(settings)) lost.push_back("the settings");
        loss->clear();
        for (size_t i = 0; i < lost.size(); ++i)
            *loss += std::string(i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
    }
    return xml;
}

std::string ModuleFileOf(const pugi::xml_node& element) {
    pugi::xml_node file; // the last one counts, as for every child element
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
        if (child.type() == pugi::node_element && std::string_view(child.name()) == "file") file = child;
    return file ? Normalized(file) : std::string();
}

TModule& ReadModuleElement(const pugi::xml_node& element, TDesktop& desktop, bool visible, bool selected,
                           TIdTranslation* translation, int dx, int dy, const std::string* exactSettings) {
    std::string id = Attribute(element, "id");
    int top = StrToIntDef(element.attribute("top").value(), 0);
    int left = StrToIntDef(element.attribute("left").value(), 0);
    // Normalized here only to trim it; a layer that is missing or no number becomes 0.
    int layer = StrToIntDef(NormalizeText(element.attribute("layer").value()), 0);

    pugi::xml_node title, color, fadetime, settings;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        std::string_view name = child.name();
        if (name == "title") title = child;
        else if (name == "color") color = child;
        else if (name == "fadetime") fadetime = child;
        else if (name == "settings") settings = child;
    }
    std::string fileName = ModuleFileOf(element);
    std::string titleText = title ? Normalized(title) : std::string();

    // Ids stay unique on a desktop even when a hand-edited file repeats one.
    std::string oldId = id;
    // With a translation map every module gets a fresh id, even when the stored one is free, so
    // that links among the copies can be told from links to the originals. If stored id "7"
    // becomes "12", the map holds 7 and "12", and a targetid of "7" leads to the copy.
    if (id.empty() || translation || desktop.FindModuleById(id)) id = desktop.NewModuleId();
    TModule& module = desktop.AddModule(Shift(top, dy), visible, id, fileName, Shift(left, dx));
    // An old id that is no integer is not recorded: under 0 it would redirect links to id "0".
    if (translation)
        if (std::optional<long long> oldNumber = ReadDecimal<long long>(TrimBlanks(oldId)))
            translation->emplace(*oldNumber, id);

    module.SetSelected(selected);
    module.ExcludeFromFadeTime = !fadetime;
    module.SetLayer(layer);
    // Without a color element the module keeps the colour it was made with. Damaged digits count
    // as 0 for their channel only.
    if (color) {
        std::string text = Normalized(color);
        module.SetColor(Rgb(static_cast<uint8_t>(HexByte(text, 1)), static_cast<uint8_t>(HexByte(text, 3)),
                            static_cast<uint8_t>(HexByte(text, 5))));
    }
    if (!titleText.empty()) {
        module.SetTitle(titleText);
        module.Arrange();
    }
    // Exact settings win even when they are empty. They skip NormalizeText, which would strip the
    // blanks at the ends of each line.
    module.OpenSettings(exactSettings ? *exactSettings : settings ? Normalized(settings) : std::string());
    return module;
}

void ReadModuleLinks(TModule& module, const pugi::xml_node& element, const TIdTranslation* translation) {
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element || std::string_view(child.name()) != "output") continue;
        int number = StrToIntDef(child.attribute("number").value(), 0);
        // Numbers that are missing, malformed or below 1 are skipped, but one above the module's
        // output count stops the reading with an exception. Outputs connected earlier in this loop
        // stay connected.
        if (number <= 0) continue;
        if (number > module.OutputCount())
            throw Exception("There was an error reading the XML file. The module contains specifications for more "
                            "output links than exist in the module.");
        ReadOutputElement(module.Output(number), child, translation);
    }
}

void ReadOutputElement(TOutput& output, const pugi::xml_node& element, const TIdTranslation* translation) {
    std::string targetId = Attribute(element, "targetid");
    int targetInput = StrToIntDef(element.attribute("targetinput").value(), 0);
    // Inputs count from 1, so the fallback 0 marks a missing or unreadable number and the output
    // stays unlinked.
    if (targetId.empty() || targetInput <= 0) return;
    TModule* target = output.Owner().Desktop().FindModuleById(targetId, translation);
    // A target with too few inputs is passed over like one that is not found, so one stale link
    // does not keep the remaining ones from being read.
    if (target && target->InputCount() >= targetInput) output.Connect(target, targetInput);
}

} // namespace fw
