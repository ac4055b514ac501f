#pragma once
// One module as a <module> element with its <output> link elements: written as text, read from
// the parsed document.

#include <map>
#include <string>

#include <pugixml.hpp>

namespace fw {

class TDesktop;
class TModule;
class TOutput;

// While pasting: the id a module had in the pasted document, as an integer, to the id of its copy.
using TIdTranslation = std::map<long long, std::string>;

// The module element, from "<module" to "</module>" (no line end after it). loss, when given,
// names the parts written changed because they hold characters no XML can ("the title and the
// settings"), or is empty.
std::string ModuleToXml(TModule& module, std::string* loss = nullptr);
// The output's <output> element, or empty when the output is not linked.
std::string OutputToXml(const TOutput& output);

// The file a module element names, as ReadModuleElement takes it.
std::string ModuleFileOf(const pugi::xml_node& element);
// Makes the module an element describes, at its stored place plus (dx, dy). With a translation
// the module always gets a new id and the pair is recorded. Links are read later, by
// ReadModuleLinks, once every module of the document exists. exactSettings, when given, are
// opened instead of the element's (which a reader normalizes): undo gives settings back as
// they were.
TModule& ReadModuleElement(const pugi::xml_node& element, TDesktop& desktop, bool visible, bool selected,
                           TIdTranslation* translation, int dx, int dy, const std::string* exactSettings = nullptr);
// Links the module's outputs as the element's <output> children say.
void ReadModuleLinks(TModule& module, const pugi::xml_node& element, const TIdTranslation* translation);
void ReadOutputElement(TOutput& output, const pugi::xml_node& element, const TIdTranslation* translation);

// Lines trimmed of blanks and joined with CR LF, the whole trimmed: drops an editor's indentation.
std::string NormalizeText(const std::string& text);

// XML 1.0 holds no control character but tab, line feed and carriage return, not even as a
// character reference: a document with one is refused by other readers.
inline bool XmlCanHold(char c) { return static_cast<unsigned char>(c) >= ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool XmlCanHold(const std::string& text);

// Character data and attribute values with the characters that would end or change them
// written as entities, and those no XML can hold as spaces.
std::string EscapeXmlText(const std::string& text);
std::string EscapeXmlAttribute(const std::string& text);

} // namespace fw
