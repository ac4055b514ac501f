#pragma once
// One module as one line of text: the form of the desktop text file and of the "Flarewave
// Module" clipboard format, with the mapping of module files that no longer exist.
//
//   file|top|left|id|fade|layer|colour,title||settings
//
// The form has no escape. A title cannot hold "|", "," or a line break and keep them, nor
// blanks at its ends; settings cannot hold "|" or a line break. The writer never lets a line
// break through (it would shift every later line of the file) and reports what will not read
// back as it was, so the caller can tell the user.

#include <string>

#include "engine/module/color.h"

namespace fw {

class TDesktop;
class TModule;

// The system's window-face colour as RGB: what clBtnFace is written as, and the colour value
// that means "no colour of its own".
constexpr TColor BtnFaceRgb = Rgb(240, 240, 240);

// The strip colour as the files store it: clBtnFace as BtnFaceRgb, anything else as RGB.
TColor ColorToRgb(TColor color);

// The module's line, without a line end. withId: the text file writes ids, the clipboard not.
// loss, when given, receives what of the module the line cannot carry ("the title", "the
// settings", ...), or is emptied when the line reads back as the module is.
std::string ModuleToLine(const TModule& module, bool withId, std::string* loss = nullptr);

// Makes the module a line describes at its stored place plus (dx, dy) and opens it with its
// settings. May show the DLOP picker through the desktop's prompts. Throws fw::Exception when
// the module file is not available or the module cannot be made.
TModule& ReadModuleLine(const std::string& line, TDesktop& desktop, bool visible, bool selected, int dx, int dy);

// Why a title cannot be given to a module, or empty when it can: the rename command refuses
// titles that a desktop file could not keep.
// Blanks at the ends are not kept either: the rename command trims its answer first.
std::string TitleProblem(const std::string& title);

// A text without the spaces and control characters at its ends, as the line reads its fields.
// Numbers are read with ReadDecimal (engine/core/text.h), untrimmed.
std::string TrimBlanks(const std::string& text);

} // namespace fw
