// Copy, cut and paste through a fake clipboard: both formats, the fallback, the translation
// of links among the copies, and the paste-array offsets.

#include "desktop_fixture.h"

#include <map>
#include <set>

#include "engine/core/errors.h"
#include "engine/desktop/clipboard.h"
#include "engine/desktop/xml_format.h"

using namespace fwtest;

namespace {

using fw::TClipboardFormat;
using fw::TModule;

// Keeps the clipboard in memory so that copy, cut and paste can be tested without the system's
// own. The tests build modules on a desktop, select some, copy or cut them into this object, and
// paste them back. In between they may change or remove a stored format to steer which one the
// paste reads. Pasted modules are recognised by position: they follow the modules that were there
// before, so a test has to know the count from before the paste.
class FakeClipboard : public fw::IClipboard {
public:
    // Stands for a clipboard that cannot be opened: writing then reports failure and reading gives
    // an empty text.
    bool locked = false;
    int puts = 0;
    std::map<TClipboardFormat, std::string> formats;
    std::string text;

    bool Put(const fw::TClipboardTexts& texts) override {
        // Leaves before anything is changed, so a failed copy keeps the earlier contents.
        if (locked) return false;
        ++puts;
        // Replaces the whole map, so nothing from an earlier copy survives. An empty text still
        // gets its entry.
        formats = {{TClipboardFormat::XmlModule, texts.XmlModule}, {TClipboardFormat::Module, texts.Module}};
        text = texts.Text;
        return true;
    }
    std::string Get(TClipboardFormat format) override {
        if (locked) return "";
        // Uses find because operator[] would add an empty entry for a format that was merely asked
        // for. To the caller, a missing format looks the same as an empty one.
        auto it = formats.find(format);
        return it == formats.end() ? "" : it->second;
    }
};

class ClipboardTest : public DesktopTest {
protected:
    // The modules made since the given count of modules.
    std::vector<TModule*> Since(size_t count) const {
        // Relies on new modules being appended to the desktop's list, in the order they were made.
        // The count must not exceed the present number of modules.
        return {desktop->Modules().begin() + static_cast<long>(count), desktop->Modules().end()};
    }
    void Select(std::initializer_list<TModule*> modules) {
        // Clearing first makes the selection exactly the given modules in the given order, and a
        // copy writes them in that order.
        desktop->SelectAll(false);
        for (TModule* m : modules) m->SetSelected(true);
    }
    void Paste(int dx = 0, int dy = 0) { fw::PasteFromClipboard(*desktop, clipboard, dx, dy); }

    FakeClipboard clipboard;
};

TEST_F(ClipboardTest, ACopyPutsTheSelectionInBothFormatsAndAsText) {
    TModule& a = Add("in_testsource.dll", "level=9");
    TModule& b = Add("p_testpass.dll", "x=1");
    Add("out_testsink.dll");
    a.SetBounds(50, 60);
    // The reverse of the order they were added in, so the checks can tell selection order from
    // desktop order.
    Select({&b, &a});
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));

    const std::string& xml = clipboard.formats[TClipboardFormat::XmlModule];
    EXPECT_EQ(clipboard.text, xml);
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<flarewaveclipboard version=\"1.0\">"));
    EXPECT_TRUE(xml.ends_with("</flarewaveclipboard>\r\n"));
    // In the order of the selection, with ids, and nothing unselected.
    size_t first = xml.find("p_testpass.dll"), second = xml.find("in_testsource.dll");
    EXPECT_LT(first, second);
    EXPECT_NE(xml.find("id=\"" + a.Id() + "\""), std::string::npos);
    EXPECT_EQ(xml.find("out_testsink.dll"), std::string::npos);
    // One line per module, no ids.
    const std::string& lines = clipboard.formats[TClipboardFormat::Module];
    EXPECT_TRUE(lines.starts_with("p_testpass.dll|10|10||"));
    // The line holds the top before the left: SetBounds(50, 60) set left 50 and top 60, and they
    // appear as 60|50.
    EXPECT_NE(lines.find("\r\nin_testsource.dll|60|50||"), std::string::npos);
    EXPECT_TRUE(lines.ends_with("\r\n"));
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2);
}

TEST_F(ClipboardTest, APastedLinkedPairIsLinkedToItselfWithNewIds) {
    TModule& source = Add("in_testsource.dll", "level=9");
    TModule& sink = Add("out_testsink.dll");
    TModule& outside = Add("out_testsink.dll");
    source.SetBounds(100, 200);
    Link(source, 2, sink, 1);
    Link(source, 3, outside, 2); // to a module that is not copied
    // With the target first, the copies arrive as sink, then source, and the link has to be found
    // whichever of its ends comes first.
    Select({&sink, &source});    // the target comes first in the copy
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));

    // The originals are still selected from the copy. Clearing them lets the later comparison show
    // what the paste itself selected.
    desktop->SelectAll(false);
    Paste(15, -5);
    std::vector<TModule*> copies = Since(3);
    ASSERT_EQ(copies.size(), 2u);
    TModule& sinkCopy = *copies[0];
    TModule& sourceCopy = *copies[1];
    EXPECT_EQ(sourceCopy.FileName(), "in_testsource.dll");
    EXPECT_EQ(desktop->Selection(), copies);
    std::set<std::string> ids;
    for (TModule* m : desktop->Modules()) ids.insert(m->Id());
    // Three originals and two copies: a copy that kept its original's id would make the set
    // smaller.
    EXPECT_EQ(ids.size(), 5u);
    // The paste offset is added to the copied position: 100 + 15 is 115, and 200 - 5 is 195.
    EXPECT_EQ(sourceCopy.Left, 115);
    EXPECT_EQ(sourceCopy.Top, 195);
    EXPECT_EQ(sourceCopy.SaveSettings(), "level=9");
    EXPECT_EQ(sourceCopy.Output(2).Target(), &sinkCopy.Input(1));
    // The link out of the copied group leads to the same module as before, which takes it over.
    EXPECT_EQ(sourceCopy.Output(3).Target(), &outside.Input(2));
    // An input has one source, so linking the copy to it takes the link away from the original.
    EXPECT_FALSE(source.Output(3).IsLinked());
    // The originals keep their own link.
    EXPECT_EQ(source.Output(2).Target(), &sink.Input(1));

    // A second paste is a second, independent set.
    desktop->SelectAll(false);
    Paste();
    std::vector<TModule*> again = Since(5);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1]->Output(2).Target(), &again[0]->Input(1));
    EXPECT_NE(again[0]->Id(), sinkCopy.Id());
    // The second paste made its link between its own two modules and left the first pair's link
    // alone.
    EXPECT_EQ(sinkCopy.Input(1).Source(), &sourceCopy.Output(2));
}

TEST_F(ClipboardTest, ACopyWhoseTargetIsGoneStaysUnlinked) {
    TModule& source = Add("in_testsource.dll");
    TModule& sink = Add("out_testsink.dll");
    Link(source, 1, sink, 1);
    Select({&source});
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));
    // The copied text still names the sink as a target, but no module has that id any more. The
    // paste goes on and leaves the output free.
    desktop->DestroyModule(sink);
    Paste();
    ASSERT_EQ(desktop->Modules().size(), 2u);
    EXPECT_FALSE(desktop->Modules()[1]->Output(1).IsLinked());
}

TEST_F(ClipboardTest, APastedModuleOfAHiddenLayerStaysHiddenAndUnselected) {
    TModule& shown = Add("p_testpass.dll");
    TModule& hidden = Add("p_testpass.dll");
    hidden.SetLayer(5);
    Select({&shown});
    // Has to come after Select, which would clear it again. The hidden module is then second in
    // the selection, and its copy second in the paste.
    hidden.SetSelected(true); // selected by a command while its layer was shown
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));
    Paste();
    std::vector<TModule*> copies = Since(2);
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_TRUE(copies[0]->IsVisible());
    EXPECT_TRUE(copies[0]->IsSelected());
    EXPECT_FALSE(copies[1]->IsVisible());
    EXPECT_FALSE(copies[1]->IsSelected());
    EXPECT_EQ(copies[1]->Layer(), 5);
}

TEST_F(ClipboardTest, CopyingNothingLeavesAnEmptyDocumentThatPastesNothing) {
    Add("p_testpass.dll");
    clipboard.formats[TClipboardFormat::Module] = "p_testpass.dll\r\n"; // from an earlier copy
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));
    EXPECT_EQ(clipboard.formats[TClipboardFormat::XmlModule], fw::BuildXml(*desktop, fw::ClipboardXmlRoot, true));
    EXPECT_NE(clipboard.formats[TClipboardFormat::XmlModule].find("<modules>\r\n</modules>"), std::string::npos);
    // The old line has to be overwritten even though nothing was selected, or it would remain
    // there for a paste to fall back on.
    EXPECT_EQ(clipboard.formats[TClipboardFormat::Module], "");
    Paste();
    EXPECT_EQ(desktop->Modules().size(), 1u);
}

TEST_F(ClipboardTest, WithoutUsableXmlTheModuleLinesArePastedWithoutLinks) {
    TModule& source = Add("in_testsource.dll", "level=4");
    TModule& sink = Add("out_testsink.dll");
    source.SetBounds(30, 40);
    Link(source, 1, sink, 1);
    Select({&source, &sink});
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));
    std::string lines = clipboard.formats[TClipboardFormat::Module];

    struct Case {
        const char* name;
        // Assigned whole to the clipboard, so a format not listed is really absent. In the blank
        // XML case the length 10 carries the text past its NUL: what stands before it is white
        // space, which counts as no XML, and the junk behind it is not looked at.
        std::map<TClipboardFormat, std::string> formats;
    } cases[] = {
        {"no XML format", {{TClipboardFormat::Module, lines}}},
        {"blank XML", {{TClipboardFormat::XmlModule, std::string(" \r\n\t\0<junk", 10)}, {TClipboardFormat::Module, lines}}},
        {"blank lines between", {{TClipboardFormat::Module, "\r\n" + lines + "\r\n \r\n"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, since every round leaves two more modules on the desktop: 2,
        // then 4, then 6.
        size_t before = desktop->Modules().size();
        clipboard.formats = c.formats;
        desktop->SelectAll(false);
        Paste(5, 5);
        std::vector<TModule*> copies = Since(before);
        ASSERT_EQ(copies.size(), 2u);
        EXPECT_EQ(copies[0]->FileName(), "in_testsource.dll");
        EXPECT_EQ(copies[0]->Left, 35);
        EXPECT_EQ(copies[0]->Top, 45);
        EXPECT_EQ(copies[0]->SaveSettings(), "level=4");
        EXPECT_NE(copies[0]->Id(), source.Id());
        // The line format carries no ids, so the link between the two originals cannot be rebuilt.
        EXPECT_FALSE(copies[0]->Output(1).IsLinked());
        EXPECT_EQ(desktop->Selection(), copies);
    }
    clipboard.formats.clear();
    size_t before = desktop->Modules().size();
    Paste();
    EXPECT_EQ(desktop->Modules().size(), before);
}

TEST_F(ClipboardTest, XmlOnTheClipboardIsTakenAsItStandsAfterItsNul) {
    TModule& m = Add("p_testpass.dll");
    Select({&m});
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));
    // What another program left behind its terminating NUL is not part of the text.
    clipboard.formats[TClipboardFormat::XmlModule] += std::string("\0<broken", 8);
    Paste();
    EXPECT_EQ(desktop->Modules().size(), 2u);

    // The module lines of the copy are still on the clipboard, yet they are not used: XML that is
    // present but broken raises an error, and the fallback is kept for XML that is missing or
    // blank.
    clipboard.formats[TClipboardFormat::XmlModule] = "<flarewaveclipboard><modules>";
    EXPECT_EQ(ErrorOf([&] { Paste(); }), fw::XmlContentLayoutError);
}

TEST_F(ClipboardTest, ACutDeletesOnlyWhatReachedTheClipboard) {
    TModule& a = Add("p_testpass.dll");
    TModule& b = Add("p_testpass.dll");
    Select({&a});
    std::vector<std::string> deleted;
    auto remove = [&](TModule& m) {
        // The id is noted before the module is destroyed, since it cannot be asked afterwards.
        deleted.push_back(m.Id());
        desktop->DestroyModule(m);
    };
    clipboard.locked = true;
    EXPECT_FALSE(fw::CutSelection(*desktop, clipboard, remove));
    // The failed write stops the cut before the callback is reached, so no module is lost without
    // a copy of it.
    EXPECT_TRUE(deleted.empty());
    EXPECT_EQ(desktop->Modules().size(), 2u);

    clipboard.locked = false;
    // Read now, because the cut destroys the module that a refers to.
    std::string id = a.Id();
    EXPECT_TRUE(fw::CutSelection(*desktop, clipboard, remove));
    EXPECT_EQ(deleted, std::vector<std::string>{id});
    EXPECT_EQ(desktop->Modules(), std::vector<TModule*>{&b});
    Paste();
    EXPECT_EQ(desktop->Modules().size(), 2u);
}

TEST_F(ClipboardTest, PasteArrayPlacesCopiesTheirBoundingBoxAndTheDistanceApart) {
    TModule& left = Add("p_testpass.dll");
    TModule& right = Add("in_testsource.dll");
    left.SetBounds(40, 50);
    right.SetBounds(190, 60);
    Select({&left, &right});
    fw::TBounds box = desktop->SelectionBounds();
    // The box runs from the left edge at 40 to the right edge of the second module at 190: 190 -
    // 40 plus that module's width.
    ASSERT_EQ(box.Width, 150 + right.Width);
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));

    struct Case {
        fw::TPasteDirection direction;
        int count, distance;
        // Copy k lies k steps from the original, a step being the box's size in that direction
        // plus the distance. A box 250 wide with distance 10 would give 0, 260 and 520. The first
        // copy lies on the originals, so with a count of 1 the distance has no effect.
        std::vector<int> offsets;
    } cases[] = {
        {fw::TPasteDirection::Horizontal, 3, 10, {0, box.Width + 10, 2 * (box.Width + 10)}},
        {fw::TPasteDirection::Vertical, 3, 0, {0, box.Height, 2 * box.Height}},
        {fw::TPasteDirection::Horizontal, 1, 500, {0}},
    };
    for (const Case& c : cases) {
        size_t before = desktop->Modules().size();
        left.SetSelected(true); // the array starts by clearing any selection
        fw::PasteArray(*desktop, clipboard, c.count, c.distance, c.direction);
        std::vector<TModule*> copies = Since(before);
        // Two modules per copy: a count of 3 adds six. In the list, copy k has its left module at
        // 2k and its right one at 2k + 1.
        ASSERT_EQ(copies.size(), 2 * c.offsets.size());
        // Modules from all the copies end up selected, not just those of the last one.
        EXPECT_EQ(desktop->Selection(), copies);
        for (size_t k = 0; k < c.offsets.size(); ++k) {
            bool across = c.direction == fw::TPasteDirection::Horizontal;
            EXPECT_EQ(copies[2 * k]->Left, 40 + (across ? c.offsets[k] : 0)) << k;
            EXPECT_EQ(copies[2 * k]->Top, 50 + (across ? 0 : c.offsets[k])) << k;
            EXPECT_EQ(copies[2 * k + 1]->Left, right.Left + (across ? c.offsets[k] : 0)) << k;
        }
    }
}

} // namespace
