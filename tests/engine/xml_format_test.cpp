// Whole desktops as XML documents: the frame, the two reading passes, errors and encodings.

#include "format_fixture.h"

#include <filesystem>
#include <fstream>

#include "engine/core/errors.h"
#include "engine/desktop/ports.h"
#include "engine/desktop/xml_format.h"
#include "platform/system_text.h"
#include "xml_check.h"

using namespace fwtest;
namespace fs = std::filesystem;

namespace {

using fw::TModule;

class XmlFormatTest : public FormatTest {
protected:
    // Puts module markup into the frame that the writer produces. The text goes in unescaped, so a
    // case can place any elements it likes there, and another root name gives a document of the
    // wrong kind.
    static std::string Document(const std::string& modules, const std::string& root = fw::DesktopXmlRoot) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" + root + " version=\"1.0\">\r\n<modules>\r\n" + modules +
               "</modules>\r\n</" + root + ">\r\n";
    }
};

TEST_F(XmlFormatTest, AnEmptyDesktopIsTheBareFrame) {
    // Compared byte for byte, so the line breaks must be CR LF and the modules element is written
    // with a closing tag even when it is empty.
    EXPECT_EQ(fw::BuildXml(*desktop, fw::DesktopXmlRoot, false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<flarewavedesktop version=\"1.0\">\r\n"
              "<modules>\r\n</modules>\r\n</flarewavedesktop>\r\n");
}

TEST_F(XmlFormatTest, ADesktopWrittenAndReadBackIsTheSameDesktop) {
    TModule& source = Add("in_testsource.dll", "level=7");
    TModule& sink = Add("out_testsink.dll");
    // The settings hold what a writer must escape: quotes, an ampersand and angle brackets. The CR
    // LF matters too, because XML line-end handling turns a raw one into a single LF, and the copy
    // has to return the same settings.
    TModule& pass = Add("p_testpass.dll", "mode=\"x\" & <y>\r\nsecond line \xC3\xA9");
    // The ids are neither in order nor close together, so links that were stored or resolved by
    // position would come out wrong.
    source.SetId("31");
    sink.SetId("8");
    pass.SetId("99999998");
    source.SetBounds(30, 20);
    sink.SetBounds(400, -15);
    pass.SetBounds(200, 120);
    source.SetTitle("Lichter \xC3\xBC & <Mehr>");
    source.Arrange();
    source.SetColor(fw::Rgb(18, 52, 86));
    source.ExcludeFromFadeTime = true;
    // A module on a layer other than 0 comes back hidden, which the visibility check on the copy
    // relies on.
    pass.SetLayer(3);
    sink.SetColor(fw::Rgb(255, 255, 255));
    // The pass module comes after the source that feeds it: a reference down the document.
    Link(source, 1, pass, 1);
    // Skips output 2, so the comparison also covers an unlinked output between two linked ones.
    Link(source, 3, sink, 2);
    Link(pass, 1, sink, 1);

    std::string path = folder / "show.xml";
    fw::SaveToXmlFile(*desktop, path, fw::DesktopXmlRoot);
    std::string text = ReadText(path);
    EXPECT_EQ(text, fw::BuildXml(*desktop, fw::DesktopXmlRoot, false));
    // A search from the end limited to position 0 matches only at the start, so this tests the
    // beginning of the document, including the first module's id.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<flarewavedesktop version=\"1.0\">\r\n"
                         "<modules>\r\n<module id=\"31\"",
                         0),
              0u);
    EXPECT_TRUE(text.ends_with("</module>\r\n</modules>\r\n</flarewavedesktop>\r\n"));

    ViewPort otherView;
    fw::TDesktop other(*host, &otherView);
    fw::LoadFromXmlFile(other, path, fw::DesktopXmlRoot);
    // The view is hidden once for the whole load and shown again at the end, not once for each
    // module.
    EXPECT_EQ(otherView.shown, (std::vector<bool>{false, true}));
    ASSERT_EQ(other.Modules().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        TModule& a = *desktop->Modules()[i];
        TModule& b = *other.Modules()[i];
        SCOPED_TRACE(a.FileName());
        EXPECT_EQ(b.FileName(), a.FileName());
        EXPECT_EQ(b.Id(), a.Id());
        EXPECT_EQ(b.Left, a.Left);
        EXPECT_EQ(b.Top, a.Top);
        EXPECT_EQ(b.Width, a.Width);
        EXPECT_EQ(b.Layer(), a.Layer());
        EXPECT_EQ(b.IsVisible(), a.Layer() == 0);
        EXPECT_FALSE(b.IsSelected());
        EXPECT_EQ(b.GetColor(), a.GetColor());
        EXPECT_EQ(b.GetTitle(), a.GetTitle());
        EXPECT_EQ(b.ExcludeFromFadeTime, a.ExcludeFromFadeTime);
        EXPECT_EQ(b.SaveSettings(), a.SaveSettings());
        ASSERT_EQ(b.OutputCount(), a.OutputCount());
        // The two desktops hold different module objects, so targets are compared by their index
        // in the list, with -1 for an unlinked output.
        for (int k = 1; k <= a.OutputCount(); ++k) {
            TModule* target = a.Output(k).TargetModule();
            TModule* copied = b.Output(k).TargetModule();
            EXPECT_EQ(copied ? other.IndexOfModule(*copied) : -1, target ? desktop->IndexOfModule(*target) : -1);
            EXPECT_EQ(b.Output(k).TargetInput(), a.Output(k).TargetInput());
        }
    }
    // Saved again, the copy gives the same bytes.
    EXPECT_EQ(fw::BuildXml(other, fw::DesktopXmlRoot, false), text);
}

TEST_F(XmlFormatTest, WhatNoXmlCanHoldIsSavedAsSpacesAndWarnedAbout) {
    // The literal is split because a hex escape takes all hex digits that follow: "\x01b" would be
    // the single character 0x1b.
    TModule& odd = Add("p_testpass.dll", "a\x01" "b\x1f");
    odd.SetTitle("Strobe\x07 1");
    odd.SetSelected(true);
    TModule& target = Add("out_testsink.dll");
    target.SetId("7\x02");
    // Holds only control characters that XML allows. It must come back unchanged and must not be
    // named in the warning.
    TModule& plain = Add("p_testpass.dll", "tab\there\r\nnext line");
    Link(odd, 1, target, 2);
    Link(plain, 1, target, 1);

    std::string path = folder / "odd.xml";
    fw::SaveToXmlFile(*desktop, path, fw::DesktopXmlRoot);
    std::string text = ReadText(path);
    EXPECT_TRUE(OnlyXmlCharacters(text)) << text;
    EXPECT_TRUE(OnlyXmlCharacters(fw::BuildXml(*desktop, fw::ClipboardXmlRoot, true))); // the clipboard's too
    // One message covers the whole save, however many modules are affected. Building the clipboard
    // text just before adds none.
    ASSERT_EQ(prompts.messages.size(), 1u);
    const std::string& warning = prompts.messages[0];
    EXPECT_EQ(warning.rfind("Warning: The desktop was saved, but its XML form", 0), 0u) << warning;
    // The warning quotes the title as it is in the desktop, with the control character still in
    // it, and lists the affected parts of that module.
    EXPECT_NE(warning.find("\"Strobe\x07 1\" (p_testpass.dll): the title and the settings\r\n"), std::string::npos)
        << warning;
    EXPECT_NE(warning.find("(out_testsink.dll): the id\r\n"), std::string::npos) << warning;
    EXPECT_EQ(warning.find(plain.Name()), std::string::npos) << warning; // tab and line breaks are XML

    ViewPort otherView;
    fw::TDesktop other(*host, &otherView);
    fw::LoadFromXmlFile(other, path, fw::DesktopXmlRoot);
    ASSERT_EQ(other.Modules().size(), 3u);
    TModule& odd2 = *other.Modules()[0];
    TModule& target2 = *other.Modules()[1];
    // The character 0x07 became a space and the original space follows it, hence two.
    EXPECT_EQ(odd2.GetTitle(), "Strobe  1");
    // The trailing 0x1f leaves no space at the end of the settings, whereas the id below keeps its
    // trailing space.
    EXPECT_EQ(odd2.SaveSettings(), "a b");
    EXPECT_EQ(target2.Id(), "7 ");
    // Works because the id and the reference to it are changed in the same way: both become "7 "
    // in the document.
    EXPECT_EQ(odd2.Output(1).Target(), &target2.Input(2)); // the link followed the id
    EXPECT_EQ(other.Modules()[2]->SaveSettings(), "tab\there\r\nnext line");

    prompts.messages.clear();
    // With the odd module gone and the id cleaned, the remaining modules hold nothing that needs
    // replacing, so saving again must stay silent.
    desktop->DestroyModule(odd);
    target.SetId("7");
    fw::SaveToXmlFile(*desktop, path, fw::DesktopXmlRoot);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(XmlFormatTest, AnOutputMayNameAModuleFurtherDown) {
    // Module 2 names id 1 before that module exists, so links can be resolved only after all
    // modules have been made. The list still keeps the document's order, with id 2 first.
    std::string path = folder.Write("forward.xml", Document("<module id=\"2\"><file>p_testpass.dll</file>\r\n"
                                                    "<output number=\"1\" targetid=\"1\" targetinput=\"2\" />\r\n"
                                                    "</module>\r\n"
                                                    "<module id=\"1\"><file>out_testsink.dll</file></module>\r\n"));
    fw::LoadFromXmlFile(*desktop, path, fw::DesktopXmlRoot);
    ASSERT_EQ(desktop->Modules().size(), 2u);
    EXPECT_EQ(desktop->Modules()[0]->Output(1).Target(), &desktop->Modules()[1]->Input(2));
}

TEST_F(XmlFormatTest, OnlyModuleElementsOfTheFirstModulesElementOfTheRightRootAreRead) {
    // None of these documents is an error: a wrong root, a missing modules element or an empty
    // file loads nothing and raises nothing. Element names are matched with their case, so
    // <Module/> is skipped like any unknown element.
    struct Case {
        const char* name;
        std::string document;
        size_t modules;
    } cases[] = {
        {"other root", Document("<module><file>p_testpass.dll</file></module>", fw::ClipboardXmlRoot), 0},
        {"root in other case", "<FlarewaveDesktop><modules><module><file>p_testpass.dll</file></module></modules>"
                               "</FlarewaveDesktop>",
         0},
        {"no modules element", "<flarewavedesktop version=\"2\"><module><file>p_testpass.dll</file></module>"
                               "</flarewavedesktop>",
         0},
        {"empty modules element", Document(""), 0},
        {"no root at all", "", 0},
        {"only a declaration and a comment", "<?xml version=\"1.0\"?>\r\n<!-- nothing -->\r\n", 0},
        {"other elements skipped", Document("<note/><module><file>p_testpass.dll</file></module>text<Module/>"), 1},
        {"second modules element ignored",
         "<flarewavedesktop><?modules x?><modules><module><file>p_testpass.dll</file></module></modules>"
         "<modules><module><file>p_testpass.dll</file></module></modules></flarewavedesktop>",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loading adds to the desktop, so without this the modules of earlier cases would be
        // counted again.
        desktop->Clear();
        fw::LoadFromXmlFile(*desktop, folder.Write("case.xml", c.document), fw::DesktopXmlRoot);
        EXPECT_EQ(desktop->Modules().size(), c.modules);
    }
    // Pasted text with the desktop's root pastes nothing.
    desktop->Clear();
    fw::LoadFromXmlText(*desktop, Document("<module><file>p_testpass.dll</file></module>"), fw::ClipboardXmlRoot, 0, 0);
    EXPECT_TRUE(desktop->Modules().empty());
}

TEST_F(XmlFormatTest, SyntaxErrorsGiveTheLayoutMessages) {
    // Each entry breaks the syntax in another way: elements left open, crossed tags, an unclosed
    // attribute value, a bad start tag, an extra end tag after the root, and a CDATA section
    // without an end.
    const char* broken[] = {
        "<flarewavedesktop><modules>",
        "<flarewavedesktop><modules></flarewavedesktop>",
        "<flarewavedesktop><modules><module id=\"1></module></modules></flarewavedesktop>",
        "<flarewavedesktop <modules/></flarewavedesktop>",
        "<flarewavedesktop><modules/></flarewavedesktop></extra>",
        "<flarewavedesktop><![CDATA[ never closed </flarewavedesktop>",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        // Both loads below are recorded in the same list, so the expected four entries are one
        // hide and show for each. The show must happen even though the load fails.
        view.shown.clear();
        EXPECT_EQ(ErrorOf([&] { fw::LoadFromXmlFile(*desktop, folder.Write("broken.xml", text), fw::DesktopXmlRoot); }),
                  "There was an error reading the XML file. Make sure the XML file has the right layout.");
        EXPECT_EQ(ErrorOf([&] { fw::LoadFromXmlText(*desktop, text, fw::DesktopXmlRoot, 0, 0); }),
                  "There was an error reading the XML content. Make sure the XML content has the right layout.");
        EXPECT_TRUE(desktop->Modules().empty());
        EXPECT_EQ(view.shown, (std::vector<bool>{false, true, false, true}));
    }
}

TEST_F(XmlFormatTest, AnErrorEndsTheReadingAndKeepsWhatWasMade) {
    // The first module loads, the second fails because its extension is missing, and the third is
    // never reached. Nothing is rolled back, so exactly the module with id 1 remains.
    std::string path = folder.Write("partial.xml", Document("<module id=\"1\"><file>p_testpass.dll</file></module>\r\n"
                                                    "<module id=\"2\"><file>gone.dll</file></module>\r\n"
                                                    "<module id=\"3\"><file>p_testpass.dll</file></module>\r\n"));
    std::string error = ErrorOf([&] { fw::LoadFromXmlFile(*desktop, path, fw::DesktopXmlRoot); });
    EXPECT_NE(error.find("\"gone.dll\" extension"), std::string::npos) << error;
    ASSERT_EQ(desktop->Modules().size(), 1u);
    EXPECT_EQ(desktop->Modules()[0]->Id(), "1");
    // The view must be visible again after a failure in the middle of the modules, or the desktop
    // would stay hidden.
    EXPECT_EQ(view.shown.back(), true);

    // A file that cannot be read is the file error, not a layout message.
    view.shown.clear();
    error = ErrorOf([&] { fw::LoadFromXmlFile(*desktop, folder / "missing.xml", fw::DesktopXmlRoot); });
    EXPECT_NE(error.find("missing.xml"), std::string::npos) << error;
    EXPECT_EQ(view.shown, (std::vector<bool>{false, true}));
}

TEST_F(XmlFormatTest, TitlesOutsideAsciiReadFromEveryEncodingTheDocumentDeclares) {
    const std::string utf8Title = "Caf\xC3\xA9 \xE2\x82\xAC"; // "Café €"
    // The title goes in as raw bytes, so each case decides for itself which encoding they are in.
    auto module = [](const std::string& title) {
        return "<flarewavedesktop><modules><module id=\"1\"><file>p_testpass.dll</file><title>" + title +
               "</title></module></modules></flarewavedesktop>";
    };
    // UTF-16 little-endian with its mark, from an ASCII text plus the two letters.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII letter becomes its own byte followed by a zero byte. The placeholders # and $
    // occur nowhere else in the text and turn into E9 00 for U+00E9 and AC 20 for U+20AC.
    for (char c : module("Caf# $")) {
        // The explicit length is needed: without it the string would end at the zero byte and lose
        // half of the letter.
        if (c == '#') utf16 += std::string("\xE9\x00", 2);
        else if (c == '$') utf16 += std::string("\xAC\x20", 2);
        else utf16 += std::string{c, '\0'};
    }
    // The Latin-1 case leaves out the euro sign, which that encoding does not have.
    struct Case {
        const char* name;
        std::string bytes;
        std::string title;
    } cases[] = {
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + module(utf8Title), utf8Title},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + module(utf8Title), utf8Title},
        {"Latin-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + module("Caf\xE9"), "Caf\xC3\xA9"},
        {"UTF-16 with a mark", utf16, utf8Title},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->Clear();
        fw::LoadFromXmlFile(*desktop, folder.Write("enc.xml", c.bytes), fw::DesktopXmlRoot);
        ASSERT_EQ(desktop->Modules().size(), 1u);
        // Titles are in the system's encoding: the ANSI code page on Windows.
        EXPECT_EQ(fw::SystemToUtf8(desktop->Modules()[0]->GetTitle()), c.title);
    }
}

TEST_F(XmlFormatTest, ADesktopXmlFileIsToldByItsRootElement) {
    // Only the start of the file decides. A byte order mark, white space, comments and processing
    // instructions are passed over, and a document broken after its root still gives the name.
    // Text before the markup gives no name at all.
    struct Case {
        const char* name;
        std::string bytes;
        std::string root;
    } cases[] = {
        {"desktop", Document(""), "flarewavedesktop"},
        {"clipboard", Document("", fw::ClipboardXmlRoot), "flarewaveclipboard"},
        {"marked, commented, indented", "\xEF\xBB\xBF \r\n<!-- c --><?pi x?><flarewavedesktop/>", "flarewavedesktop"},
        {"broken further on", "<flarewavedesktop><modules><module>", "flarewavedesktop"},
        {"text desktop holding markup", "Flarewave|1.0\r\n1\r\nin_testsource.dll|10|10|1||||,<flarewavedesktop>\r\n", ""},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = folder.Write("kind.xml", c.bytes);
        EXPECT_EQ(fw::XmlRootName(path), c.root);
        // The clipboard root is recognised by name but does not count as a desktop file.
        EXPECT_EQ(fw::IsDesktopXmlFile(path), c.root == fw::DesktopXmlRoot);
    }
    // A missing file gives an empty name instead of an error, so a caller cannot tell it from a
    // file that is not XML.
    EXPECT_EQ(fw::XmlRootName(folder / "none.xml"), "");
}

} // namespace
