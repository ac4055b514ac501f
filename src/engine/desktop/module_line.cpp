/*
 * Converts a module to and from its one-line text form. ModuleToLine joins the fields with "|"
 * and, when asked for losses, cuts its own line again with CutLine, the cutter ReadModuleLine
 * uses, so the report matches what a reader will get. ReadModuleLine cuts a line, swaps module
 * files that have a successor, adds the module to the desktop, then applies flags, layer, colour
 * and title, and opens the settings last. Malformed numbers fall back to defaults, while a file
 * the catalog does not know throws before a module is added.
 */
#include "engine/desktop/module_line.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/catalog.h"
#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/ports.h"
#include "engine/module/module.h"
#include "platform/files.h"

namespace fw {
namespace {

// Stands in for a top or left that is no decimal number. The paste offset is still added to it, so
// a blank left with dx = 20 gives 30.
constexpr int DefaultPosition = 10;

// The nine fields as the reader cuts them; colour and title are already trimmed.
struct TLineFields {
    std::string File, Top, Left, Id, Fade, Layer, Color, Title, Settings;
};

// Takes the line by value because NextToken eats it from the front. Colour and title share the
// seventh field, parted by a comma: "255,Kick" gives Color "255" and Title "Kick", while ",Kick"
// leaves Color empty.
TLineFields CutLine(std::string rest) {
    TLineFields f;
    f.File = NextToken(rest, '|');
    f.Top = NextToken(rest, '|');
    f.Left = NextToken(rest, '|');
    f.Id = NextToken(rest, '|');
    f.Fade = NextToken(rest, '|');
    f.Layer = NextToken(rest, '|');
    std::string colorTitle = NextToken(rest, '|');
    NextToken(rest, '|'); // field 8, always empty
    f.Settings = NextToken(rest, '|');
    f.Color = TrimBlanks(NextToken(colorTitle, ','));
    f.Title = TrimBlanks(NextToken(colorTitle, ','));
    return f;
}

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// A field as written: the characters that would end it early, and every line end, become blanks.
std::string Keep(const std::string& text, const char* separators) {
    // One blank replaces one character, so the length stays the same. With "" as separators only
    // line ends are replaced, which is how settings keep their "|".
    std::string kept = text;
    for (char& c : kept)
        if (IsLineEnd(c) || std::string_view(separators).find(c) != std::string_view::npos) c = ' ';
    return kept;
}

int NumberOr(const std::string& text, int fallback) { return ReadDecimal<int>(text).value_or(fallback); }

// A stored place plus the paste offset, kept inside the range of a coordinate.
int Offset(int position, int delta) {
    // The sum is made in 64 bits, where two ints cannot overflow, and then clamped: 2147483647
    // plus 10 stays 2147483647.
    int64_t sum = static_cast<int64_t>(position) + delta;
    return static_cast<int>(std::clamp<int64_t>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Only RGB values and the face colour are colours a panel can show.
TColor ReadColor(const std::string& text) {
    std::optional<int> value = ReadDecimal<int>(text);
    if (!value) return clBtnFace;
    // 16777215 (0xFFFFFF) is the highest RGB value taken; 16777216 already falls back to
    // clBtnFace.
    auto color = static_cast<TColor>(*value);
    return color <= 0xFFFFFF || color == clBtnFace ? color : clBtnFace;
}

// proc_script.dll ran a Lua file named in its settings; that file is now a Lua plug-in of its own.
std::string LuaPluginFor(const std::string& settings, const TCatalog& catalog) {
    // Only the bare name counts, whatever folder the settings held: "C:\old\beat.lua" and
    // "C:beat.lua" both give "beat.lua", which must then exist in the program's lua folder.
    size_t cut = settings.find_last_of("\\/:");
    std::string name = cut == std::string::npos ? settings : settings.substr(cut + 1);
    if (name.empty() || name.find('\0') != std::string::npos) return "";
    if (!FileExists(catalog.ProgramFolder() + "lua" + PathSeparator + name)) return "";
    // A name the catalog lists as another kind is refused. A name it does not list is still
    // returned, so the exception in ReadModuleLine names the Lua file and not proc_script.dll.
    const TExternal* entry = catalog.FindExternal(name);
    return !entry || entry->Kind == ekLua ? name : "";
}

// out_plugout.dll drove any DLOP; the user names the one that stands in for it.
std::string PickedDlop(const std::string& stored, const TDesktop& desktop) {
    const TCatalog& catalog = desktop.Host().Catalog;
    std::vector<std::string> dlops;
    for (int i = 0; i < catalog.ExternalCount(); ++i)
        if (catalog.External(i).Kind == ekDLOP) dlops.push_back(catalog.External(i).FileName);
    IUserPrompts* prompts = desktop.Host().Prompts;
    // With nothing to choose from, nobody to ask, or a declined question, the stored name goes
    // back unchanged and the catalog check in ReadModuleLine decides its fate.
    if (dlops.empty() || !prompts) return stored;
    std::string chosen = stored;
    if (!prompts->PickDlop(dlops, chosen)) return stored;
    return std::find(dlops.begin(), dlops.end(), chosen) != dlops.end() ? chosen : stored;
}

std::string MappedFile(const std::string& stored, const std::string& settings, const TDesktop& desktop) {
    if (stored == "in_waveinstereo.dll") return "in_wavein.dll";
    if (stored == "out_bandsleftzoom.dll" || stored == "out_bandsrightzoom.dll") return "out_bands.dll";
    if (stored == "out_bigtext.dll") return "out_text.dll";
    if (stored == "proc_script.dll") {
        std::string lua = LuaPluginFor(settings, desktop.Host().Catalog);
        return lua.empty() ? stored : lua;
    }
    if (stored == "out_plugout.dll") return PickedDlop(stored, desktop);
    return stored;
}

// The settings the successors of mapped modules take in place of the stored ones; empty: keep them.
std::string_view MappedSettings(const std::string& stored) {
    // Looked up by the stored name, because the mapped one no longer tells the variants apart:
    // both zoom modules become out_bands.dll, and only "l" or "r" keeps left and right distinct.
    if (stored == "in_waveinstereo.dll") return ",4096";
    if (stored == "out_bandsleftzoom.dll") return "l";
    if (stored == "out_bandsrightzoom.dll") return "r";
    return {};
}

} // namespace

std::string TrimBlanks(const std::string& text) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// clBtnFace is tested before the mask, since masking a system colour constant would not give the
// colour it stands for.
TColor ColorToRgb(TColor color) { return color == clBtnFace ? BtnFaceRgb : color & 0xFFFFFF; }

std::string ModuleToLine(const TModule& module, bool withId, std::string* loss) {
    const std::string settings = module.SaveSettings();
    // A title equal to the module's name is written as empty, so reading the line back sets no
    // title from this field.
    const std::string title = module.GetTitle() != module.Name() ? module.GetTitle() : std::string();
    const std::string id = withId ? module.Id() : std::string();
    TColor rgb = ColorToRgb(module.GetColor());

    std::string line = Keep(module.FileName(), "|");
    line += "|" + std::to_string(module.Top) + "|" + std::to_string(module.Left) + "|" + Keep(id, "|") + "|" +
            BoolToFlag(module.ExcludeFromFadeTime) + "|" + module.LayerText() + "|";
    if (rgb != BtnFaceRgb) line += std::to_string(rgb);
    // The colour is left out when it equals BtnFaceRgb, so a module given exactly that RGB reads
    // back as one without a colour of its own.
    line += "," + Keep(title, "|,") + "||" + Keep(settings, "");

    if (loss) {
        // Read the line back as the reader will and name every field that comes back changed.
        TLineFields back = CutLine(line);
        std::vector<const char*> lost;
        if (back.File != module.FileName()) lost.push_back("the file name");
        // An id of blanks alone survives the cut unchanged, yet ReadModuleLine would replace it
        // with a fresh one, so it counts as lost too.
        if (back.Id != id || (!id.empty() && TrimBlanks(back.Id).empty())) lost.push_back("the id");
        if (back.Title != title) lost.push_back("the title");
        if (back.Settings != settings) lost.push_back("the settings");
        loss->clear();
        for (size_t i = 0; i < lost.size(); ++i)
            *loss += std::string(i == 0 ? "" : i + 1 == lost.size() ? " and " : ", ") + lost[i];
    }
    return line;
}

TModule& ReadModuleLine(const std::string& line, TDesktop& desktop, bool visible, bool selected, int dx, int dy) {
    TLineFields f = CutLine(line);
    const std::string& stored = f.File;
    std::string file = MappedFile(stored, f.Settings, desktop);
    if (!desktop.Host().Catalog.FindExternal(file)) throw Exception(MissingExtensionMessage(file));

    // Ids are unique on a desktop: a repeated one (a damaged file) gets a fresh id.
    std::string id = f.Id;
    if (TrimBlanks(id).empty() || desktop.FindModuleById(id)) id = desktop.NewModuleId();

    TModule& module = desktop.AddModule(Offset(NumberOr(f.Top, DefaultPosition), dy), visible, id, file,
                                        Offset(NumberOr(f.Left, DefaultPosition), dx));
    module.SetSelected(selected);
    module.ExcludeFromFadeTime = !f.Fade.empty();
    module.SetLayer(NumberOr(f.Layer, 0));
    if (!f.Color.empty()) module.SetColor(ReadColor(f.Color));

    std::string settings = f.Settings;
    if (std::string_view mapped = MappedSettings(stored); !mapped.empty())
        settings.assign(mapped.data(), mapped.size());
    else if (stored == "proc_script.dll" && file != stored)
        settings.clear();

    std::string title = f.Title;
    // Without a stored title, a text module is named after the first comma field of its settings:
    // "Hello,12" gives "Hello". The test is on the mapped file, so out_bigtext.dll is covered as
    // well. The cut works on a copy because the settings are still to be opened whole.
    if (title.empty() && file == "out_text.dll") {
        std::string rest = settings;
        title = TrimBlanks(NextToken(rest, ','));
    }
    if (!title.empty()) {
        module.SetTitle(title);
        module.Arrange();
    }
    module.OpenSettings(settings);
    return module;
}

std::string TitleProblem(const std::string& title) {
    for (char c : title) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative, compare
        // below ' ' and get accented letters refused.
        auto byte = static_cast<unsigned char>(c);
        if (c == '|' || c == ',' || byte < ' ' || byte == 0x7F)
            return "A module title cannot hold \"|\", \",\" or control characters such as a line break,\r\n"
                   "because the desktop file could not keep it. Please choose another title.";
    }
    return "";
}

} // namespace fw
