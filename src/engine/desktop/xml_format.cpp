/*
 * Writes a desktop or its selection as an XML document and makes modules from such a document, for
 * files, pasted text and components. The loaders parse the bytes, check the root element's name
 * and hand over to ReadModulesXml, which makes all modules before it reads any link. They differ
 * in what they pass on: offset, selection, and whether ids are translated. A separate probe names
 * a file's root element without making anything, so that a caller can tell what kind of document
 * it holds.
 */
#include "engine/desktop/xml_format.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/errors.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/module_xml.h"
#include "engine/desktop/ports.h"
#include "platform/atomic_file.h"
#include "platform/files.h"

namespace fw {
namespace {

std::string LossWarning(const std::vector<std::string>& losses) {
    std::string text = "The desktop was saved, but its XML form cannot keep these modules as they are:\r\n";
    for (const std::string& loss : losses) text += loss + "\r\n";
    return text + "XML cannot hold control characters other than tab and line breaks; they were saved as\r\n"
                  "spaces. These parts will read back changed.";
}

// Read as binary, so that a byte order mark and the line ends reach the parser unchanged.
std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw Exception("Cannot open file \"" + path + "\". " + std::strerror(errno));
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) throw Exception("Cannot read file \"" + path + "\".");
    return bytes;
}

// The type is tested as well as the name, so a null node, text or a comment never matches.
bool IsElement(const pugi::xml_node& node, std::string_view name) {
    return node.type() == pugi::node_element && name == node.name();
}

// Parses bytes in whatever encoding their mark or declaration names; false: no document element.
bool Parse(pugi::xml_document& document, const std::string& bytes, const char* syntaxError) {
    // load_buffer parses a copy of its own, so the document stays valid after bytes is gone, which
    // ParseComponent relies on.
    pugi::xml_parse_result result =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    // Input without any element is kept apart from broken markup: the desktop loaders take the
    // false as nothing to load, while ParseComponent makes an error of it.
    switch (result.status) {
    case pugi::status_ok: return true;
    case pugi::status_no_document_element: return false;
    case pugi::status_out_of_memory: throw std::bad_alloc();
    default: throw Exception(syntaxError);
    }
}

// A component is read where no one asked for that file: its name must come with the message.
void ParseComponent(pugi::xml_document& document, const std::string& path) {
    std::string bytes = ReadFile(path); // names the path already
    // A syntax error and a missing document element both leave parsed false and end in the one
    // message below. Only Exception is caught, so running out of memory still reaches the caller
    // as bad_alloc.
    bool parsed = false;
    try {
        parsed = Parse(document, bytes, XmlFileLayoutError);
    } catch (const Exception&) {
    }
    if (!parsed)
        throw Exception("The component \"" + NameOf(path) + "\" is no desktop XML file. " + XmlFileLayoutError);
}

// The first "modules" element's "module" elements, in document order.
std::vector<pugi::xml_node> ModuleElements(const pugi::xml_node& root) {
    // The search stops at the first match, so a second "modules" element is ignored. With none,
    // modules stays a null node, whose first child is null too, and the list comes back empty.
    std::vector<pugi::xml_node> elements;
    pugi::xml_node modules;
    for (pugi::xml_node child = root.first_child(); child && !modules; child = child.next_sibling())
        if (IsElement(child, "modules")) modules = child;
    for (pugi::xml_node element = modules.first_child(); element; element = element.next_sibling())
        if (IsElement(element, "module")) elements.push_back(element);
    return elements;
}

void Load(TDesktop& desktop, const pugi::xml_document& document, const std::string& rootName, int dx, int dy,
          bool visible, bool selected, bool translate) {
    // A document with another root element loads nothing and raises no error.
    pugi::xml_node root = document.document_element();
    if (root && rootName == root.name()) ReadModulesXml(desktop, root, dx, dy, visible, selected, translate);
}

} // namespace

std::string BuildXml(TDesktop& desktop, const std::string& rootName, bool selectionOnly,
                     std::vector<std::string>* warnings) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    xml += "<" + rootName + " version=\"1.0\">\r\n";
    xml += "<modules>\r\n";
    std::vector<std::string> losses;
    std::string loss;
    for (TModule* module : selectionOnly ? desktop.Selection() : desktop.Modules()) {
        xml += ModuleToXml(*module, warnings ? &loss : nullptr) + "\r\n";
        // The element writer sets loss for each module, empty when nothing was changed; without
        // warnings it is not passed on and stays empty.
        if (!loss.empty()) losses.push_back("\"" + module->GetTitle() + "\" (" + module->FileName() + "): " + loss);
    }
    xml += "</modules>\r\n";
    xml += "</" + rootName + ">\r\n";
    if (warnings && !losses.empty()) warnings->push_back(LossWarning(losses));
    return xml;
}

void SaveToXmlFile(TDesktop& desktop, const std::string& path, const std::string& rootName) {
    std::vector<std::string> warnings;
    WriteFileAtomically(path, BuildXml(desktop, rootName, false, &warnings));
    for (const std::string& warning : warnings) desktop.Host().Tell("Warning", warning);
}

// Modules keep their stored places and ids and come in hidden and unselected.
void LoadFromXmlFile(TDesktop& desktop, const std::string& path, const std::string& rootName) {
    THiddenView hidden(desktop);
    std::string bytes = ReadFile(path);
    pugi::xml_document document;
    if (Parse(document, bytes, XmlFileLayoutError)) Load(desktop, document, rootName, 0, 0, false, false, false);
}

// The pasting loader: modules come in selected, moved by (dx, dy) and with new ids, so they do not
// clash with the modules they were copied from.
void LoadFromXmlText(TDesktop& desktop, const std::string& text, const std::string& rootName, int dx, int dy) {
    THiddenView hidden(desktop);
    pugi::xml_document document;
    if (Parse(document, text, XmlContentLayoutError)) Load(desktop, document, rootName, dx, dy, false, true, true);
}

// Unlike LoadFromXmlFile, this throws when the document has no element at all, with the
// component's name in the message.
void LoadComponentFile(TDesktop& desktop, const std::string& path) {
    THiddenView hidden(desktop);
    pugi::xml_document document;
    ParseComponent(document, path);
    Load(desktop, document, DesktopXmlRoot, 0, 0, false, false, false);
}

// Lists the files without making a module, in document order; a file that several modules use
// appears once for each of them.
std::vector<std::string> ComponentModuleFiles(const std::string& path) {
    pugi::xml_document document;
    ParseComponent(document, path);
    std::vector<std::string> files;
    pugi::xml_node root = document.document_element();
    if (std::string_view(root.name()) == DesktopXmlRoot)
        for (const pugi::xml_node& element : ModuleElements(root)) files.push_back(ModuleFileOf(element));
    return files;
}

void ReadModulesXml(TDesktop& desktop, const pugi::xml_node& root, int dx, int dy, bool visible, bool selected,
                    bool translate) {
    // The version attribute is accepted whatever it says.
    TIdTranslation translation;
    // The translation lives for this call only: the first loop fills it and the link loop looks
    // ids up in it. A null list means that ids are taken as stored.
    TIdTranslation* list = translate ? &translation : nullptr;
    // The nodes are handles into the caller's document, which has to outlive this call.
    std::vector<std::pair<pugi::xml_node, TModule*>> made;
    for (const pugi::xml_node& element : ModuleElements(root)) {
        // The module the desktop is asked to leave out; links to it find no module.
        if (!desktop.SkipModuleId.empty() && desktop.SkipModuleId == element.attribute("id").value()) continue;
        made.emplace_back(element, &ReadModuleElement(element, desktop, visible, selected, list, dx, dy));
    }

    // Links only now, so an output may name a module further down. Each element's links go to
    // the module made from it, not to whichever module a repeated or foreign id would find.
    for (auto& [element, module] : made)
        if (*element.attribute("id").value()) ReadModuleLinks(*module, element, list);
}

// An empty result stands for a file that cannot be read, does not start as markup or has no
// element.
std::string XmlRootName(const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadFile(path);
    } catch (const Exception&) {
        return std::string();
    }
    // A text desktop may hold a "<" in its settings: only a file that starts as markup counts.
    std::string_view start = bytes;
    // After a UTF-16 mark a character takes two bytes or more, so the byte tests below do not fit;
    // such a file goes straight to the parser.
    bool wide = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
    if (!wide) {
        // Only the view moves past the mark and the blanks; the parser still gets all of bytes and
        // works out the encoding from the mark.
        if (start.starts_with("\xEF\xBB\xBF")) start.remove_prefix(3);
        while (!start.empty() && static_cast<unsigned char>(start.front()) <= ' ') start.remove_prefix(1);
        if (!start.starts_with("<")) return std::string();
    }
    pugi::xml_document document;
    // A document that breaks off later still names its element; the loader reports the break.
    document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
    // A null element has an empty name. The name is copied into the returned string before the
    // document that owns it is destroyed.
    return document.document_element().name();
}

} // namespace fw
