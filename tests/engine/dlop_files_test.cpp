// DLOP modules through the desktop files and the clipboard: each reading makes a module that
// loads its DLOP again, and a desktop still takes one module per DLOP file.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../common/recording_prompts.h"
#include "dlop_fixture.h"
#include "engine/core/errors.h"
#include "engine/desktop/clipboard.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"

namespace fwtest {
namespace {

// An in-memory clipboard. Each Put replaces the whole map, so no text of an earlier copy stays
// behind.
class Clipboard : public fw::IClipboard {
public:
    bool Put(const fw::TClipboardTexts& texts) override {
        formats = {{fw::TClipboardFormat::XmlModule, texts.XmlModule}, {fw::TClipboardFormat::Module, texts.Module}};
        return true;
    }
    // A format that was never put reads as empty text, because the map's operator[] inserts an
    // empty entry.
    std::string Get(fw::TClipboardFormat format) override { return formats[format]; }
    std::map<fw::TClipboardFormat, std::string> formats;
};

// Only the middle byte is set, so the value is green in RGB and in BGR order alike.
constexpr fw::TColor Green = 0x00FF00;

class DlopFilesTest : public DlopTest {
protected:
    // The order matters: both files must be in the folder before Discover runs the catalog over
    // it, and the host that takes the prompts exists only after Discover.
    void SetUp() override {
        Install("out.dll");
        InstallModule("in_testsource.dll");
        Discover();
        host->Prompts = &prompts;
        prompts.pick = 0;
        settings.ShowLayer[2] = true;
    }

    // A source whose second output feeds input 3 of the DLOP, which is renamed, coloured and on
    // layer 2.
    void BuildShow() {
        fw::TModule& source = Place("in_testsource.dll");
        source.OpenSettings("level=200");
        fw::TModule& dlop = Place("out.dll");
        dlop.SetBounds(120, 40);
        dlop.Rename("Stage");
        dlop.SetColor(Green);
        dlop.SetLayer(2);
        source.Output(2).Connect(&dlop, 3);
    }

    // The show as read back, and the calls its DLOP got from the reading and from one pass.
    void ExpectShow(fw::TDesktop& read, const ExtensionLog& log) {
        // A failed ASSERT leaves only this function, which is enough to keep the null pointers
        // below from being used.
        ASSERT_EQ(read.Modules().size(), 2u);
        fw::TModule* source = read.FindModuleByFile("in_testsource.dll");
        fw::TModule* dlop = read.FindModuleByFile("out.dll");
        ASSERT_TRUE(source && dlop);
        EXPECT_EQ(dlop->Kind(), fw::ekDLOP);
        EXPECT_EQ(dlop->GetTitle(), "Stage");
        EXPECT_EQ(dlop->GetColor(), Green);
        EXPECT_EQ(dlop->Layer(), 2);
        ASSERT_EQ(dlop->InputCount(), 4);
        // Compares addresses, so the link must end at the source in the desktop just read, not at
        // an equal one elsewhere.
        EXPECT_EQ(dlop->Input(3).Source(), &source->Output(2));
        // For 4 channels this is init, getname, getnch and then "datain 1 0" to "datain 4 0". The
        // log is cleared next, so the single linked input accounts for the one line that the pass
        // adds.
        EXPECT_EQ(log.Lines(), CreationCalls(4));
        log.Reset();
        read.Process();
        EXPECT_EQ(log.Lines(), Lines{"datain 3 11"});
    }

    // Reads into a fresh desktop, as opening a file does after closing the old one.
    template <typename Read> void Reopen(Read read) {
        // The new desktop is made before the assignment destroys the old one. The log is opened
        // after both, and its constructor resets it, so calls from BuildShow or from closing the
        // old desktop don't count.
        desktop = NewDesktop();
        ExtensionLog log(DlopPath("out.dll"));
        read(*desktop);
        ExpectShow(*desktop, log);
    }

    RecordingPrompts prompts;
};

// The file's text is kept before Reopen replaces the desktop, then compared with what the reread
// desktop writes, so a field lost in either direction shows up even if ExpectShow doesn't look at
// it.
TEST_F(DlopFilesTest, TheTextDesktopFileKeepsTheDlopModule) {
    BuildShow();
    const std::string file = folder / "show.fwd";
    fw::SaveToFile(*desktop, file);
    const std::string written = ReadText(file);
    Reopen([&](fw::TDesktop& d) { fw::LoadFromFile(d, file); });
    EXPECT_EQ(fw::DesktopToText(*desktop), written);
    EXPECT_EQ(prompts.messages, std::vector<std::string>{});
}

TEST_F(DlopFilesTest, TheXmlDesktopFileKeepsTheDlopModule) {
    BuildShow();
    const std::string file = folder / "show.xml";
    fw::SaveToXmlFile(*desktop, file, fw::DesktopXmlRoot);
    const std::string written = ReadText(file);
    Reopen([&](fw::TDesktop& d) { fw::LoadFromXmlFile(d, file, fw::DesktopXmlRoot); });
    EXPECT_EQ(fw::BuildXml(*desktop, fw::DesktopXmlRoot, false), written);
}

// The copy holds the source and the DLOP. Pasting it back must fail and leave one DLOP, while an
// empty desktop on the same host takes both, even though the first desktop still has its own.
TEST_F(DlopFilesTest, APastedDlopGoesOnlyWhereTheDesktopHasNoneOfItsFile) {
    BuildShow();
    desktop->SelectAll(true);
    Clipboard clipboard;
    ASSERT_TRUE(fw::CopySelection(*desktop, clipboard));

    const std::string message = ErrorOf([&] { fw::PasteFromClipboard(*desktop, clipboard, 0, 0); });
    EXPECT_NE(message.find("already contains a DLOP of type \"out.dll\""), std::string::npos) << message;
    int dlops = 0;
    for (fw::TModule* m : desktop->Modules()) dlops += m->Kind() == fw::ekDLOP;
    EXPECT_EQ(dlops, 1);

    std::unique_ptr<fw::TDesktop> other = NewDesktop();
    ExtensionLog log(DlopPath("out.dll"));
    fw::PasteFromClipboard(*other, clipboard, 0, 0);
    ExpectShow(*other, log);
}

// The text names out_plugout.dll, but the module must end up on the one DLOP offered, with that
// file's own title and channel count. The log is opened before loading, so it holds just the calls
// of this creation.
TEST_F(DlopFilesTest, ADesktopOfTheOldPlugoutModuleGetsTheDlopTheUserPicks) {
    ExtensionLog log(DlopPath("out.dll"));
    fw::LoadFromText(*desktop, "Flarewave|1.0\r\n1\r\nout_plugout.dll|10|10|1|||,||\r\n0\r\n");
    EXPECT_EQ(prompts.offered, (std::vector<std::vector<std::string>>{{"out.dll"}}));
    ASSERT_EQ(desktop->Modules().size(), 1u);
    fw::TModule& m = *desktop->Modules().front();
    EXPECT_EQ(m.FileName(), "out.dll");
    EXPECT_EQ(m.GetTitle(), "Test DLOP");
    EXPECT_EQ(m.InputCount(), 4);
    EXPECT_EQ(log.Lines(), CreationCalls(4));
}

} // namespace
} // namespace fwtest
