// One module as a <module> element: writing, reading, escaping and the links it carries.

#include "desktop_fixture.h"

#include <pugixml.hpp>

#include "engine/core/errors.h"
#include "engine/desktop/module_xml.h"
#include "xml_check.h"

using namespace fwtest;

namespace {

using fw::TModule;

// The helpers chain: Element() parses text into a node, Read() turns that node into a module on
// the fixture's desktop, and RoundTrip() feeds Read() with what ModuleToXml() wrote. Copies land
// on the same desktop as their source, so both exist side by side when a test compares them.
class ModuleXmlTest : public DesktopTest {
protected:
    // Parses one element; the document stays alive with the fixture.
    pugi::xml_node Element(const std::string& xml) {
        // A pugi node is only a handle into its document, so each parse gets a document of its own
        // that outlives the call. Holding them by pointer keeps their addresses when the vector
        // grows.
        documents.emplace_back(std::make_unique<pugi::xml_document>());
        pugi::xml_parse_result result = documents.back()->load_string(xml.c_str());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has
        // to return a node.
        EXPECT_TRUE(result) << result.description() << " in " << xml;
        return documents.back()->document_element();
    }
    // dx and dy are the paste offset added to left and top. With a null translation the element's
    // id is kept where it is free. With a translation the module gets a new id, and an integer id
    // is recorded there.
    TModule& Read(const std::string& xml, fw::TIdTranslation* translation = nullptr, int dx = 0, int dy = 0) {
        return fw::ReadModuleElement(Element(xml), *desktop, true, false, translation, dx, dy);
    }
    // Writes the module, reads the element back and returns the copy.
    TModule& RoundTrip(TModule& m) { return Read(fw::ModuleToXml(m)); }

    std::vector<std::unique_ptr<pugi::xml_document>> documents;
};

TEST_F(ModuleXmlTest, WritesEveryPieceInOrderAndOnlyWhatDiffersFromTheDefaults) {
    TModule& source = Add("in_testsource.dll", "level=7");
    TModule& sink = Add("out_testsink.dll");
    // Fixed ids make the expected text predictable. They are set before Link() and before writing,
    // because the output element names its target by id.
    source.SetId("5");
    sink.SetId("6");
    source.SetBounds(30, 20);
    sink.SetBounds(10, 10);
    source.SetLayer(2);
    source.SetTitle("Main");
    source.SetColor(fw::Rgb(255, 128, 0));
    // The flag is stored the other way round: an excluded module has no fadetime element, and one
    // that is not excluded writes it. That is why only the sink's text below contains it.
    source.ExcludeFromFadeTime = true;
    Link(source, 2, sink, 2);

    EXPECT_EQ(fw::ModuleToXml(source), "<module id=\"5\" top=\"20\" left=\"30\" layer=\"2\">\r\n"
                                       "<file>in_testsource.dll</file><title>Main</title><color>#FF8000</color>"
                                       "<settings>level=7</settings>\r\n"
                                       "<output number=\"2\" targetid=\"6\" targetinput=\"2\" />\r\n"
                                       "</module>");
    // Default title, no colour, layer 0, fade time kept, empty settings, no outputs.
    EXPECT_EQ(fw::ModuleToXml(sink), "<module id=\"6\" top=\"10\" left=\"10\">\r\n"
                                     "<file>out_testsink.dll</file><fadetime />\r\n"
                                     "</module>");
    // An output without a link writes nothing at all, so output 1 leaves no gap in the module's
    // text above, where only output 2 appears.
    EXPECT_EQ(fw::OutputToXml(source.Output(1)), "");
}

TEST_F(ModuleXmlTest, AModuleReadsBackAsItWasWritten) {
    TModule& m = Add("p_testpass.dll", "gain=3");
    m.SetBounds(40, 70);
    m.SetLayer(4);
    m.SetTitle("Pass one");
    // Fits the width to the new title. Width is not among the attributes written, so the copy can
    // match it only by being arranged for the same title.
    m.Arrange();
    m.SetColor(fw::Rgb(1, 2, 254));
    // Both values are needed: false travels as an element that is present and true as one that is
    // absent, so a reader that ignored the element would pass one round and fail the other.
    for (bool exclude : {false, true}) {
        m.ExcludeFromFadeTime = exclude;
        TModule& copy = RoundTrip(m);
        EXPECT_EQ(copy.FileName(), "p_testpass.dll");
        EXPECT_NE(copy.Id(), m.Id()); // the id is taken on this desktop
        EXPECT_EQ(copy.Left, 40);
        EXPECT_EQ(copy.Top, 70);
        EXPECT_EQ(copy.Layer(), 4);
        EXPECT_EQ(copy.GetTitle(), "Pass one");
        EXPECT_EQ(copy.Width, m.Width); // arranged for its title
        EXPECT_EQ(copy.GetColor(), fw::Rgb(1, 2, 254));
        EXPECT_EQ(copy.ExcludeFromFadeTime, exclude);
        EXPECT_EQ(copy.SaveSettings(), "gain=3");
    }
}

TEST_F(ModuleXmlTest, TheFaceColourIsNoColour) {
    TModule& m = Add("p_testpass.dll");
    // The plain grey 240,240,240 counts as the face colour too. It is left out of the text like
    // clBtnFace, and therefore comes back as clBtnFace.
    for (fw::TColor color : {fw::clBtnFace, fw::Rgb(240, 240, 240)}) {
        m.SetColor(color);
        EXPECT_EQ(fw::ModuleToXml(m).find("<color>"), std::string::npos);
        EXPECT_EQ(RoundTrip(m).GetColor(), fw::clBtnFace);
    }
}

// After trimming, the character at position 0 is skipped and the pairs at 1, 3 and 5 give red,
// green and blue. "#FF" has only the first pair, so green and blue are 0; "#F" has a single digit,
// read as 15. A sign does not make a number: "-1" gives 0, not a negative value.
TEST_F(ModuleXmlTest, ColourTextIsReadDigitPairByDigitPair) {
    struct Case {
        const char* text;
        fw::TColor color;
    } cases[] = {
        {"#FF8000", fw::Rgb(255, 128, 0)},
        {"#ff8000", fw::Rgb(255, 128, 0)},
        {"  #0A0B0C\n ", fw::Rgb(10, 11, 12)},
        {"#GG80ZZ", fw::Rgb(0, 128, 0)}, // a pair that is no number gives 0
        {"#FF", fw::Rgb(255, 0, 0)},
        {"#F", fw::Rgb(15, 0, 0)},
        {"", fw::Rgb(0, 0, 0)},
        {"xFFFFFF", fw::Rgb(255, 255, 255)}, // the first character is not looked at
        {"#-1-1-1", fw::Rgb(0, 0, 0)},
    };
    for (const Case& c : cases) {
        TModule& m = Read(std::string("<module><file>p_testpass.dll</file><color>") + c.text + "</color></module>");
        EXPECT_EQ(m.GetColor(), c.color) << c.text;
    }
    // A missing element differs from an empty one: without it the module keeps the face colour,
    // while the empty text above gives black.
    EXPECT_EQ(Read("<module><file>p_testpass.dll</file></module>").GetColor(), fw::clBtnFace);
}

TEST_F(ModuleXmlTest, MissingOrBadAttributesFallBackToTheirDefaults) {
    // "12abc" is rejected as a whole instead of being read as 12, so left falls back to 0 and ends
    // at 0 + 5. The bad top ends at 0 + 7 in the same way.
    TModule& m = Read("<module top=\"x\" left=\"12abc\" layer=\" \n 3 \"><file>p_testpass.dll</file></module>",
                      nullptr, 5, 7);
    EXPECT_EQ(m.Left, 5);
    EXPECT_EQ(m.Top, 7);
    EXPECT_EQ(m.Layer(), 3); // normalised first
    EXPECT_FALSE(m.Id().empty());
    EXPECT_EQ(m.GetTitle(), m.Name());
    // No fadetime element means excluded, so a bare module element gives true here.
    EXPECT_TRUE(m.ExcludeFromFadeTime);

    // A leading plus or minus sign is accepted in positions. Layer 99 is limited to 9, the highest
    // layer, and not dropped to the default.
    TModule& n = Read("<module id=\"77\" top=\"+40\" left=\"-3\" layer=\"99\"><file>p_testpass.dll</file></module>");
    EXPECT_EQ(n.Id(), "77");
    EXPECT_EQ(n.Top, 40);
    EXPECT_EQ(n.Left, -3);
    EXPECT_EQ(n.Layer(), 9);

    // Positions at the edge of the range do not overflow with the paste offset.
    TModule& far = Read("<module top=\"2147483647\" left=\"-2147483648\"><file>p_testpass.dll</file></module>", nullptr,
                        -10, 10);
    // 2147483647 + 10 and -2147483648 - 10 both leave the int range, so the sums stop at its
    // limits instead of wrapping round to the other end.
    EXPECT_EQ(far.Top, 2147483647);
    EXPECT_EQ(far.Left, -2147483648LL);
}

TEST_F(ModuleXmlTest, ChildrenAreMatchedExactlyAndTheLaterOneWins) {
    // Element names are case-sensitive, so "Title" is not a title. The settings inside x come
    // later in the text but are not a direct child of the module, so "a" stays.
    TModule& m = Read("<module><file>p_testpass.dll</file><Title>ignored</Title><title>first</title>"
                      "<title> second </title><settings>a</settings><x><settings>b</settings></x></module>");
    EXPECT_EQ(m.GetTitle(), "second");
    EXPECT_EQ(m.SaveSettings(), "a");
    // Text content takes nested elements and CDATA sections in document order.
    TModule& n = Read("<module><file>p_testpass.dll</file><settings>a<b>b<c>c</c></b><![CDATA[<d>]]>e</settings></module>");
    EXPECT_EQ(n.SaveSettings(), "abc<d>e");
}

TEST_F(ModuleXmlTest, AnUnknownFileGivesTheDependencyMessage) {
    // The file name is trimmed before it is looked up, and the message quotes the trimmed form.
    EXPECT_EQ(ErrorOf([&] { Read("<module id=\"3\"><file> nothere.dll </file></module>"); }),
              "This desktop depends on the \"nothere.dll\" extension. Please\r\n"
              "make sure it is available, restart the program and try again.");
    // The failure must leave no half-made module behind on the desktop.
    EXPECT_TRUE(desktop->Modules().empty());
}

TEST_F(ModuleXmlTest, IdsStayUniqueAndPastedIdsAreTranslated) {
    TModule& a = Read("<module id=\"12\"><file>p_testpass.dll</file></module>");
    TModule& b = Read("<module id=\"12\"><file>p_testpass.dll</file></module>");
    EXPECT_EQ(a.Id(), "12");
    EXPECT_NE(b.Id(), "12");

    // With a translation even free ids are replaced: nothing on the desktop is called "0012" or
    // "abc", yet neither c nor d keeps its id. The map is keyed by the integer value, so "0012" is
    // recorded under 12.
    fw::TIdTranslation translation;
    TModule& c = Read("<module id=\"0012\"><file>p_testpass.dll</file></module>", &translation);
    TModule& d = Read("<module id=\"abc\"><file>p_testpass.dll</file></module>", &translation);
    TModule& e = Read("<module><file>p_testpass.dll</file></module>", &translation);
    EXPECT_NE(c.Id(), "0012");
    EXPECT_NE(c.Id(), a.Id());
    EXPECT_NE(d.Id(), "abc");
    EXPECT_FALSE(e.Id().empty());
    // Only integer ids are recorded: a made-up 0 would send links meant for id "0" to the copy.
    EXPECT_EQ(translation, (fw::TIdTranslation{{12, c.Id()}}));
}

TEST_F(ModuleXmlTest, EscapedTextAndAttributesReadBackAsThemselvesSaveWhatNoXmlCanHold) {
    // every holds all 256 byte values, and held is what has to come back. They differ only where a
    // control character other than tab, LF and CR is replaced by a blank.
    std::string every, held;
    for (int c = 0; c < 256; ++c) {
        every += static_cast<char>(c);
        held += c < ' ' && c != '\t' && c != '\n' && c != '\r' ? ' ' : static_cast<char>(c);
    }
    every += "\r"; // a CR at the very end, without its LF
    held += "\r";
    pugi::xml_document doc;
    // The same bytes go through both escapers because a parser treats the two places differently:
    // in an attribute a raw tab or line break is read as a blank, in text a raw CR becomes a line
    // feed. Whatever must survive has to be written as a character reference.
    std::string xml = "<a v=\"" + fw::EscapeXmlAttribute(every) + "\">" + fw::EscapeXmlText(every) + "</a>";
    EXPECT_TRUE(OnlyXmlCharacters(xml));
    ASSERT_TRUE(doc.load_buffer(xml.data(), xml.size()));
    EXPECT_EQ(std::string(doc.child("a").attribute("v").value()), held);
    EXPECT_EQ(std::string(doc.child("a").text().get()), held);
    // A CR LF line end stays as it is written; the reader makes it a line feed.
    EXPECT_EQ(fw::EscapeXmlText("a\r\nb\rc"), "a\r\nb&#13;c");
    EXPECT_EQ(fw::EscapeXmlText("a&b<c>d"), "a&amp;b&lt;c&gt;d");
    // The length 4 is given because the string holds a NUL, at which a plain literal would end
    // after "a". NUL and 1F each become one blank.
    EXPECT_EQ(fw::EscapeXmlText(std::string("a\0b\x1f", 4)), "a b ");
}

TEST_F(ModuleXmlTest, TheLossNamesEveryPartWrittenChanged) {
    // The third case splits its literal after \x01, as the b would otherwise be taken as another
    // hex digit of the escape.
    struct Case {
        const char* id;
        const char* title; // nullptr: the record's name
        const char* settings;
        const char* loss;
    } cases[] = {
        {"1", nullptr, "tab\there\r\nline", ""}, // tab and line breaks are XML
        {"2", "Bell\a", "a=1", "the title"},
        {"3", nullptr, "a\x01" "b", "the settings"},
        {"4\x1b", "T\x02", "\x7f\x10", "the id, the title and the settings"},
    };
    for (const Case& c : cases) {
        TModule& m = Add("p_testpass.dll", c.settings);
        m.SetId(c.id);
        if (c.title) m.SetTitle(c.title);
        // Starts with text in it, so the case without loss shows that ModuleToXml() clears the
        // string rather than leaving it alone.
        std::string loss = "left over";
        EXPECT_TRUE(OnlyXmlCharacters(fw::ModuleToXml(m, &loss)));
        EXPECT_EQ(loss, c.loss) << c.id;
    }
}

TEST_F(ModuleXmlTest, ReservedCharactersInTitlesSettingsAndIdsSurvive) {
    TModule& target = Add("out_testsink.dll");
    target.SetId("q\"<&>\t id");
    TModule& m = Add("p_testpass.dll", "a<b>&c\"d'");
    m.SetTitle("R&B <live> \"1\"");
    Link(m, 1, target, 2);
    std::string xml = fw::ModuleToXml(m);
    target.SetId("other"); // the copy must find the target by the escaped id
    TModule& again = Add("out_testsink.dll");
    again.SetId("q\"<&>\t id");
    // The element is used twice: ReadModuleElement() makes the module, then ReadModuleLinks() goes
    // through its output children and looks up each target by id. Read() does not fit here because
    // it does not hand the element back.
    pugi::xml_node element = Element(xml);
    TModule& copy = fw::ReadModuleElement(element, *desktop, true, false, nullptr, 0, 0);
    fw::ReadModuleLinks(copy, element, nullptr);
    EXPECT_EQ(copy.GetTitle(), "R&B <live> \"1\"");
    EXPECT_EQ(copy.SaveSettings(), "a<b>&c\"d'");
    EXPECT_EQ(copy.Output(1).TargetModule(), &again);
    EXPECT_EQ(copy.Output(1).TargetInput(), 2);
}

// The text is split at line feeds, each line is trimmed at both ends, empty lines at the start and
// end are dropped, and the rest is joined with CR LF. An empty line in the middle is kept, and
// control characters at the ends go like blanks.
TEST_F(ModuleXmlTest, NormalizeTextDropsIndentationAndKeepsLines) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"  plain  ", "plain"},
        {"\n\t\tline one\r\n\t\tline two\n\t", "line one\r\nline two"},
        {"a\n\nb", "a\r\n\r\nb"},
        {"a\rb", "a\rb"}, // only a line feed ends a line
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}, // bytes above 127 are no blanks
        {" \x01x\x1F ", "x"},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::NormalizeText(c.in), c.out) << c.in;
}

TEST_F(ModuleXmlTest, OutputElementsLinkOnlyToInputsThatExist) {
    TModule& sink = Add("out_testsink.dll");
    sink.SetId("9");
    struct Case {
        const char* output;
        bool linked;
    } cases[] = {
        {"<output number=\"2\" targetid=\"9\" targetinput=\"2\" />", true},
        {"<output number=\"2\" targetid=\"9\" targetinput=\"3\" />", false},
        {"<output number=\"2\" targetid=\"9\" targetinput=\"0\" />", false},
        {"<output number=\"2\" targetid=\"9\" />", false},
        {"<output number=\"2\" targetid=\"\" targetinput=\"1\" />", false},
        {"<output number=\"2\" targetid=\"8\" targetinput=\"1\" />", false},
        {"<output number=\"0\" targetid=\"9\" targetinput=\"1\" />", false}, // skipped, not an error
        {"<output number=\"-1\" targetid=\"9\" targetinput=\"1\" />", false},
        {"<output number=\"x\" targetid=\"9\" targetinput=\"1\" />", false},
    };
    for (const Case& c : cases) {
        TModule& source = Add("in_testsource.dll");
        pugi::xml_node element = Element(std::string("<module>") + c.output + "</module>");
        fw::ReadModuleLinks(source, element, nullptr);
        // All three outputs are checked, so a link made from the wrong output is noticed as well.
        bool any = source.Output(1).IsLinked() || source.Output(2).IsLinked() || source.Output(3).IsLinked();
        EXPECT_EQ(any, c.linked) << c.output;
        if (c.linked) {
            EXPECT_EQ(source.Output(2).Target(), &sink.Input(2));
        }
        // Removes the source together with its link, so the next case starts with free inputs on
        // the shared sink.
        desktop->DestroyModule(source);
    }
}

TEST_F(ModuleXmlTest, MoreOutputElementsThanOutputsFailAfterTheLinksBefore) {
    TModule& sink = Add("out_testsink.dll");
    sink.SetId("9");
    TModule& pass = Add("p_testpass.dll");
    // The module has no second output. Unlike number 0 or a text that is no number, which are
    // skipped, a number beyond the last output raises an error. There is no rollback: the link
    // made from the first element stays.
    pugi::xml_node element = Element("<module><output number=\"1\" targetid=\"9\" targetinput=\"1\" />"
                                     "<output number=\"2\" targetid=\"9\" targetinput=\"2\" /></module>");
    EXPECT_EQ(ErrorOf([&] { fw::ReadModuleLinks(pass, element, nullptr); }),
              "There was an error reading the XML file. The module contains "
              "specifications for more output links than exist in the module.");
    EXPECT_EQ(pass.Output(1).Target(), &sink.Input(1));
}

TEST_F(ModuleXmlTest, AStoredLinkIntoAFedInputTakesItOver) {
    TModule& sink = Add("out_testsink.dll");
    sink.SetId("9");
    TModule& first = Add("p_testpass.dll");
    TModule& second = Add("p_testpass.dll");
    // An input has one source at a time, so the link read next has to displace this one rather
    // than fail or be ignored.
    Link(first, 1, sink, 1);
    fw::ReadModuleLinks(second, Element("<module><output number=\"1\" targetid=\"9\" targetinput=\"1\" /></module>"),
                        nullptr);
    EXPECT_EQ(sink.Input(1).Source(), &second.Output(1));
    EXPECT_FALSE(first.Output(1).IsLinked()); // both ends agree
}

} // namespace
