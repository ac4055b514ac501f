#pragma once
// The desktop text file (*.fwd): the format tag, the module count, one module line per module
// in the order of Modules, then one link block per module: its output count and one line per
// output, "T|I" (target position in Modules, target input from 1) or empty when unlinked.
// Lines end in CR LF; the reader takes CR LF, a lone CR or a lone LF.

#include <string>
#include <vector>

namespace fw {

class TDesktop;

constexpr const char* DesktopTextTag = "Flarewave|1.0";

// The module lines of every module, or of the selection, in that list's order, each followed by
// CR LF. losses, when given, receives one entry per module the lines cannot carry whole.
std::string BuildModuleLines(const TDesktop& desktop, bool selectionOnly, bool withIds,
                             std::vector<std::string>* losses = nullptr);

// The file's bytes. warnings, when given, receives the texts for the user: a link whose target
// is not on the desktop (written as unlinked), modules the text form cannot keep whole.
std::string DesktopToText(const TDesktop& desktop, std::vector<std::string>* warnings = nullptr);

// Replaces the file with the desktop, atomically: a crash mid-write leaves the old file whole.
// Once written, shows the warnings of DesktopToText through the prompts, captioned "Warning".
// Throws when the file cannot be written.
void SaveToFile(TDesktop& desktop, const std::string& path);

// Reads a file into the desktop, which the caller has emptied. A corrupt file gives a
// "Corrupt file: ..." message captioned "Error" and ends the reading normally, keeping the
// modules and links made so far, and gives false. Throws when the file cannot be read, and
// passes on the errors of the module reader (a missing extension, a second DLOP), which also
// end the reading. True when the whole file was read.
bool LoadFromFile(TDesktop& desktop, const std::string& path);

// The same over the file's bytes.
bool LoadFromText(TDesktop& desktop, const std::string& text);

} // namespace fw
