/*
 * Carries the selected modules of a desktop to the clipboard and back. A copy writes the selection
 * as an XML document, as module lines and as plain text equal to the XML; a cut is a copy followed
 * by a delete. A paste takes the XML when there is any, otherwise the lines. Array pasting repeats
 * that paste at growing offsets and measures the selection it leaves to space them.
 */
#include "engine/desktop/clipboard.h"

#include <algorithm>
#include <climits>

#include "engine/desktop/desktop.h"
#include "engine/desktop/module_line.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"
#include "platform/files.h"

namespace fw {
namespace {

// Without the cast, bytes from 128 up would be negative where char is signed and count as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A clipboard text as the other side left it: up to its terminating NUL, blanks trimmed.
std::string ClipboardText(IClipboard& clipboard, TClipboardFormat format) {
    std::string text = clipboard.Get(format);
    // With no NUL, find gives npos, the largest size, so min keeps the whole length.
    text.resize(std::min(text.size(), text.find('\0')));
    size_t first = 0, last = text.size();
    while (first < last && IsBlank(text[first])) ++first;
    while (last > first && IsBlank(text[last - 1])) --last;
    return text.substr(first, last - first);
}

} // namespace

const char* ClipboardFormatName(TClipboardFormat format) {
    return format == TClipboardFormat::Module ? ModuleFormatName : XmlModuleFormatName;
}

bool CopySelection(TDesktop& desktop, IClipboard& clipboard) {
    TClipboardTexts texts;
    texts.XmlModule = BuildXml(desktop, ClipboardXmlRoot, true);
    texts.Module = BuildModuleLines(desktop, true, false);
    texts.Text = texts.XmlModule;
    return clipboard.Put(texts);
}

bool CutSelection(TDesktop& desktop, IClipboard& clipboard, const std::function<void(TModule&)>& deleteModule) {
    if (!CopySelection(desktop, clipboard)) return false;
    desktop.DeleteSelection(deleteModule);
    return true;
}

void PasteFromClipboard(TDesktop& desktop, IClipboard& clipboard, int dx, int dy) {
    std::string xml = ClipboardText(clipboard, TClipboardFormat::XmlModule);
    if (!xml.empty()) {
        LoadFromXmlText(desktop, xml, ClipboardXmlRoot, dx, dy);
        return;
    }
    for (const std::string& line : SplitLines(ClipboardText(clipboard, TClipboardFormat::Module)))
        // A blank line that another program left is no module (it would name the extension "").
        if (!std::all_of(line.begin(), line.end(), IsBlank)) ReadModuleLine(line, desktop, false, true, dx, dy);
}

void PasteArray(TDesktop& desktop, IClipboard& clipboard, int count, int distance, TPasteDirection direction) {
    // Modules still selected from before would widen the bounds measured below.
    desktop.SelectAll(false);
    long long w = 0, h = 0;
    for (int k = 1; k <= count; ++k) {
        // The first copy gets offset 0. With distance 10 and width 100 the third gets (10 + 100) *
        // 2 = 220; the wide type holds products beyond int until the clamp.
        long long step = (distance + (direction == TPasteDirection::Horizontal ? w : h)) * (k - 1);
        int offset = static_cast<int>(std::clamp<long long>(step, INT_MIN, INT_MAX));
        if (direction == TPasteDirection::Horizontal)
            PasteFromClipboard(desktop, clipboard, offset, 0);
        else
            PasteFromClipboard(desktop, clipboard, 0, offset);
        // The first copy that shows up sets the spacing: its bounding box.
        if (w == 0) {
            // While the width stays 0, the next copy is followed by another measurement.
            TBounds bounds = desktop.SelectionBounds();
            w = bounds.Width;
            h = bounds.Height;
        }
    }
}

} // namespace fw
