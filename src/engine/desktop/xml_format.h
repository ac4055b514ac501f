#pragma once
// Desktops as XML documents: desktop files, component files and the clipboard's XML.

#include <string>
#include <vector>

#include <pugixml.hpp>

namespace fw {

class TDesktop;

inline constexpr const char* DesktopXmlRoot = "flarewavedesktop";
inline constexpr const char* ClipboardXmlRoot = "flarewaveclipboard";

inline constexpr const char* XmlFileLayoutError =
    "There was an error reading the XML file. Make sure the XML file has the right layout.";
inline constexpr const char* XmlContentLayoutError =
    "There was an error reading the XML content. Make sure the XML content has the right layout.";

// The document, UTF-8 with CR LF line ends, holding every module of Modules or of Selection,
// in that list's order. warnings, when given, receives the text for the user when some modules
// hold characters no XML can, which are written as spaces.
std::string BuildXml(TDesktop& desktop, const std::string& rootName, bool selectionOnly,
                     std::vector<std::string>* warnings = nullptr);
// Replaces the file with BuildXml of every module; then shows its warnings through the prompts,
// captioned "Warning".
void SaveToXmlFile(TDesktop& desktop, const std::string& path, const std::string& rootName);

// Read a document whose element is named rootName into the desktop; another element, or none,
// loads nothing. A syntax error raises the layout message; the modules read before an error
// stay. The view is hidden while reading.
// From a file: modules at their stored places, each visible as its layer is, not selected.
void LoadFromXmlFile(TDesktop& desktop, const std::string& path, const std::string& rootName);
// Pasted text: new ids, links among the copies kept, shifted by (dx, dy), selected.
void LoadFromXmlText(TDesktop& desktop, const std::string& text, const std::string& rootName, int dx, int dy);

// A component file: read as LoadFromXmlFile reads a desktop XML file, but a file that holds no
// XML document at all (junk, an empty file, a text desktop) is refused too, and the refusal
// names the file.
void LoadComponentFile(TDesktop& desktop, const std::string& path);
// The file names of the modules a component file holds, in document order, without making any;
// none for a document of another root. Refused as LoadComponentFile refuses.
std::vector<std::string> ComponentModuleFiles(const std::string& path);

// The two passes over the root element: every module first, then the links.
void ReadModulesXml(TDesktop& desktop, const pugi::xml_node& root, int dx, int dy, bool visible, bool selected,
                    bool translate);

// The name of a file's document element, empty when it is no XML document or cannot be read.
std::string XmlRootName(const std::string& path);
inline bool IsDesktopXmlFile(const std::string& path) { return XmlRootName(path) == DesktopXmlRoot; }

} // namespace fw
