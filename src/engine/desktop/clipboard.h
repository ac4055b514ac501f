#pragma once
// Copy, cut and paste of modules through the system clipboard, also between running instances.

#include <functional>
#include <string>

namespace fw {

class TDesktop;
class TModule;

// The two private formats, by the names they are registered under.
enum class TClipboardFormat { Module, XmlModule };
inline constexpr const char* ModuleFormatName = "Flarewave Module";
inline constexpr const char* XmlModuleFormatName = "XML Flarewave Module";
const char* ClipboardFormatName(TClipboardFormat format);

// What a copy puts on the clipboard.
struct TClipboardTexts {
    std::string XmlModule; // the clipboard document, UTF-8
    std::string Module;    // one module line per module, each ended by CR LF, in the system encoding
    std::string Text;      // the same document as plain text for other programs, UTF-8
};

// The system clipboard: the GUI implements it, tests use a fake.
class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Empties the clipboard and puts the three texts. False when the clipboard could not be
    // had (another program keeps it locked): then nothing changed.
    virtual bool Put(const TClipboardTexts& texts) = 0;
    // The text stored under a private format; empty when it is absent or the clipboard cannot
    // be had.
    virtual std::string Get(TClipboardFormat format) = 0;
};

// Puts the selection on the clipboard in both private formats and as text. False when the
// clipboard could not be had.
bool CopySelection(TDesktop& desktop, IClipboard& clipboard);
// Copies the selection, then deletes it through deleteModule; a copy that failed deletes
// nothing, so no module is lost.
bool CutSelection(TDesktop& desktop, IClipboard& clipboard, const std::function<void(TModule&)>& deleteModule);
// Makes the clipboard's modules, selected and shifted by (dx, dy): from the XML format with
// their links, or else from the module lines, without links.
void PasteFromClipboard(TDesktop& desktop, IClipboard& clipboard, int dx, int dy);

// The engine half of "Paste array": clears the selection and pastes count copies in a row
// (or a column), distance pixels apart between the copies' bounding boxes. The pasted modules
// end selected; the GUI then hides them and lets the user drag the array into place.
enum class TPasteDirection { Horizontal, Vertical };
void PasteArray(TDesktop& desktop, IClipboard& clipboard, int count, int distance, TPasteDirection direction);

} // namespace fw
