// The desktop text file: framing, link section, corrupt files and the round trip.

#include "platform/files.h"
#include "format_fixture.h"


#include <filesystem>
#include <fstream>

#include "engine/core/errors.h"
#include "engine/desktop/module_line.h"
#include "engine/desktop/text_format.h"

using namespace fwtest;
namespace fs = std::filesystem;

namespace {

using fw::TModule;

// Fixture for the tests below. Save and Load go through one file, path, so a test can save a
// desktop, load the bytes into an empty one and compare. The inherited prompts and view record
// what the user would have been told and whether the view was shown.
class TextFormatTest : public FormatTest {
protected:
    std::string Save() {
        fw::SaveToFile(*desktop, path);
        return ReadText(path);
    }
    // Reads bytes as a file into a fresh desktop.
    void Load(const std::string& bytes) {
        // The stream is a temporary, so it is closed and its bytes are on disk before LoadFromFile
        // opens the same path. Binary mode keeps CR and LF exactly as the test wrote them.
        std::ofstream(path, std::ios::binary) << bytes;
        // The old desktop goes away here. Module references and pointers taken from it must not be
        // used after a Load, so tests that compare before and after copy the values first.
        desktop = std::make_unique<fw::TDesktop>(*host, &view);
        // What is in prompts afterwards comes from this load alone. view.shown is not cleared
        // here, so a test that compares its whole history has to clear it first.
        prompts.messages.clear();
        fw::LoadFromFile(*desktop, path);
    }
    // Modules are counted from 0, as in the link lines of the file. A wrong index throws
    // std::out_of_range through at() instead of reading past the end.
    TModule& At(size_t i) const { return *desktop->Modules().at(i); }
    // "T|I" of every output of module i, "-" for an unlinked one.
    std::vector<std::string> Links(size_t i) const {
        std::vector<std::string> links;
        TModule& m = At(i);
        // Outputs and inputs count from 1 while modules count from 0: "1|2" means input 2 of the
        // second module.
        for (int k = 1; k <= m.OutputCount(); ++k) {
            const fw::TOutput& o = m.Output(k);
            links.push_back(o.IsLinked() ? std::to_string(desktop->IndexOfModule(*o.TargetModule())) + "|" +
                                               std::to_string(o.TargetInput())
                                         : "-");
        }
        return links;
    }

    // The base class is built before this member, so folder already exists when path is made from
    // it.
    const std::string path = folder / "show.fwd";
};

// A source (3 outputs), a sink (2 inputs) and a pass-through (1 in, 1 out), then the blocks.
const std::string ThreeModules = "Flarewave|1.0\r\n3\r\nin_testsource.dll|10|10|1|||,||\r\n"
                                 "out_testsink.dll|10|100|2|||,||\r\np_testpass.dll|10|200|3|||,||\r\n";

TEST_F(TextFormatTest, WritesHeaderModuleLinesAndLinkBlocks) {
    TModule& source = Add("in_testsource.dll");
    TModule& sink = Add("out_testsink.dll");
    TModule& pass = Add("p_testpass.dll");
    Link(source, 1, sink, 2);
    Link(source, 3, pass, 1);
    // After the module lines comes one block per module: its output count, then a line per output.
    // The source gives 3, then "1|2" for the sink's input 2, a blank line for its unlinked second
    // output and "2|1" for the pass-through. The sink has no outputs and gives just 0; the
    // pass-through gives 1 and a blank line.
    EXPECT_EQ(Save(), "Flarewave|1.0\r\n3\r\n" + fw::ModuleToLine(source, true) + "\r\n" +
                          fw::ModuleToLine(sink, true) + "\r\n" + fw::ModuleToLine(pass, true) + "\r\n" +
                          "3\r\n1|2\r\n\r\n2|1\r\n0\r\n1\r\n\r\n");
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TextFormatTest, AnEmptyDesktopIsThreeLinesAndReadsBackEmpty) {
    std::string bytes = Save();
    EXPECT_EQ(bytes, "Flarewave|1.0\r\n0\r\n\r\n");
    Load(bytes);
    EXPECT_TRUE(desktop->Modules().empty());
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(TextFormatTest, ADesktopReadsBackWhole) {
    settings.ShowLayer.fill(true);
    TModule& source = Add("in_testsource.dll", "level=7");
    TModule& scene = Add("p_testscene.dll", "level=300");
    // The comma and the blank inside the settings must come back unchanged.
    TModule& pass = Add("p_testpass.dll", "block=1, mode=fast");
    TModule& sink = Add("out_testsink.dll");
    // A negative coordinate has to survive the round trip too.
    source.SetBounds(-20, 40);
    scene.SetBounds(150, 0);
    scene.ExcludeFromFadeTime = true;
    scene.SetLayer(4);
    pass.SetColor(fw::Rgb(255, 128, 0));
    pass.Rename("Dimmer");
    sink.SetBounds(900, 600);
    // The links run from source to scene to pass to sink, plus a direct one from source to sink.
    // They all point at modules further down the file, so they can be made only once those modules
    // exist.
    Link(source, 1, sink, 2);
    Link(source, 2, scene, 1);
    Link(scene, 1, pass, 1);
    Link(pass, 1, sink, 1);
    std::vector<TModule*> before = desktop->Modules();

    // Holds copies, because the modules themselves are gone once Load replaces the desktop. The
    // defaulted comparison covers every field, so a field added here and filled in keep is
    // compared without further work.
    struct Kept {
        std::string file, id, title, settings;
        int top, left, layer;
        fw::TColor color;
        bool fade;
        bool operator==(const Kept&) const = default;
    };
    auto keep = [](const TModule& m) {
        return Kept{m.FileName(), m.Id(), m.GetTitle(), m.SaveSettings(), m.Top, m.Left, m.Layer(), m.GetColor(), m.ExcludeFromFadeTime};
    };
    std::vector<Kept> expected;
    std::vector<std::vector<std::string>> links;
    // before may be used up to the Load below; its pointers lead to modules of the desktop that is
    // about to be replaced.
    for (size_t i = 0; i < before.size(); ++i) {
        expected.push_back(keep(*before[i]));
        links.push_back(Links(i));
    }
    std::string bytes = Save();

    Load(bytes);
    ASSERT_EQ(desktop->Modules().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].file);
        EXPECT_TRUE(keep(At(i)) == expected[i]);
        EXPECT_EQ(Links(i), links[i]);
    }
    EXPECT_TRUE(prompts.messages.empty());
    // Saving what was read must give the same bytes again, so repeated loading and saving does not
    // drift.
    EXPECT_EQ(Save(), bytes);
}

TEST_F(TextFormatTest, CorruptFilesAreReportedAndKeepWhatWasRead) {
    // A count that is no number or is negative ("many", "-2", "x") reads as nothing to do and
    // gives no message, while a count larger than the lines that follow is an error. Surplus
    // output lines are accepted while blank: the pass-through has one output, so 3 with three
    // blank lines passes, but 2 with "0|1" on the second line is reported.
    struct Case {
        std::string text;
        std::string message; // empty: none
        // Modules on the desktop after the load. Those read before the fault stay, so an error in
        // the link section still leaves 1.
        size_t modules;
    } cases[] = {
        {"", "file is empty!", 0},
        {"Flarewave|1.0\r\n", "invalid line count!", 0},
        {"Flarewave|1.0 \r\n0\r\n\r\n", "invalid file format!", 0},
        {"flarewave|1.0\r\n0\r\n\r\n", "invalid file format!", 0},
        {"\r\nFlarewave|1.0\r\n0\r\n", "invalid file format!", 0},
        {"Flarewave|1.0\r\nmany\r\np_testpass.dll\r\n", "", 0},
        {"Flarewave|1.0\r\n-2\r\np_testpass.dll\r\n", "", 0},
        {"Flarewave|1.0\r\n2\r\np_testpass.dll\r\n", "missing module specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n", "missing module link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n2\r\n\r\n", "missing module output link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n1\r\n0\r\n", "invalid module output link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n1\r\n|0\r\n", "invalid module output link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n1\r\n0|\r\n", "invalid module output link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n1\r\na|1\r\n", "invalid module output link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n1\r\n \r\n", "invalid module output link specification!", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n3\r\n\r\n\r\n\r\n", "", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\nx\r\n", "", 1},
        {"Flarewave|1.0\r\n1\r\np_testpass.dll\r\n2\r\n\r\n0|1\r\n",
         "the module contains specifications for more output links than exist in the module!", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Load leaves this history alone, and the comparison below expects the entries of a single
        // load.
        view.shown.clear();
        Load(c.text);
        // The table holds the bare reason; the common prefix is added here. At most one message
        // comes per file, since reading stops at the first fault.
        EXPECT_EQ(prompts.messages, c.message.empty() ? std::vector<std::string>{}
                                                      : std::vector<std::string>{"Error: Corrupt file: " + c.message});
        EXPECT_EQ(desktop->Modules().size(), c.modules);
        // The view is hidden once and shown again once, also when the file is corrupt. Without the
        // second entry the user would be left with a hidden desktop.
        EXPECT_EQ(view.shown, (std::vector<bool>{false, true}));
    }
}

TEST_F(TextFormatTest, LinksMadeBeforeACorruptLineStay) {
    // The bad line stands where the last module's output link belongs, so the source's block has
    // already been read and its links made.
    Load(ThreeModules + "3\r\n1|2\r\n\r\n2|1\r\n0\r\n1\r\nbad\r\n");
    EXPECT_EQ(prompts.messages, std::vector<std::string>{"Error: Corrupt file: invalid module output link specification!"});
    EXPECT_EQ(Links(0), (std::vector<std::string>{"1|2", "-", "2|1"}));
}

TEST_F(TextFormatTest, LinkLinesOutsideTheDesktopAreDroppedSilently) {
    // The line is what the file says for the source's first output, the link what becomes of it.
    // Fields after the second are ignored and a plus sign is accepted. The sink has inputs 1 and
    // 2, so 9, 0 and -1 lead nowhere, and with three modules position 3 is already outside.
    struct Case {
        const char* line;
        const char* link;
    } cases[] = {
        {"1|2", "1|2"}, {"1|2|junk", "1|2"}, {"1|2|3|4", "1|2"}, {"2|1", "2|1"}, {"0|1", "-"}, // the source has no inputs
        {"1|9", "-"},   {"1|0", "-"},        {"1|-1", "-"},      {"3|1", "-"}, {"-1|1", "-"},
        {"+1|+2", "1|2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The rest of the file is well formed, so any difference comes from the line under test.
        Load(ThreeModules + "3\r\n" + c.line + "\r\n\r\n\r\n0\r\n1\r\n\r\n");
        // Two numbers that point nowhere give no message, unlike a missing or non-numeric field,
        // which counts as corruption.
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(Links(0), (std::vector<std::string>{c.link, "-", "-"}));
    }
}

TEST_F(TextFormatTest, TwoStoredLinksIntoOneInputLeaveTheLaterOne) {
    // Source outputs 1 and 2 and then the pass-through's output all name input 2 of the sink. An
    // input holds one link, so each newcomer takes it over and the output linked before ends up
    // unlinked.
    Load(ThreeModules + "3\r\n1|2\r\n1|2\r\n\r\n0\r\n1\r\n1|2\r\n");
    EXPECT_EQ(Links(0), (std::vector<std::string>{"-", "-", "-"}));
    EXPECT_EQ(Links(2), std::vector<std::string>{"1|2"});
    // The same link seen from the input, since both ends have to agree on who won.
    EXPECT_EQ(&At(1).Input(2).Source()->Owner(), &At(2));
}

TEST_F(TextFormatTest, EveryLineEndIsRead) {
    const std::string crlf = ThreeModules + "3\r\n1|2\r\n\r\n2|1\r\n0\r\n1\r\n1|1\r\n";
    for (const char* end : {"\n", "\r"}) {
        std::string text = crlf;
        // The replacement is a single character, so the search can go on at p + 1 without skipping
        // the next pair.
        for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 1)) text.replace(p, 2, end);
        Load(text);
        EXPECT_EQ(prompts.messages, std::vector<std::string>{}) << (end[0] == '\n' ? "LF" : "CR");
        ASSERT_EQ(desktop->Modules().size(), 3u);
        EXPECT_EQ(At(2).Left, 200);
        EXPECT_EQ(Links(0), (std::vector<std::string>{"1|2", "-", "2|1"}));
    }
    // Without the last line end the last line is still there.
    Load(crlf.substr(0, crlf.size() - 2));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(Links(2), std::vector<std::string>{"1|1"});
}

TEST_F(TextFormatTest, SplitLinesTakesEachKindOfLineEnd) {
    // A line end closes a line and does not open a new one, so "a\r\n\r\n" is "a" and one empty
    // line, not two. Only CR followed by LF is a pair: in "a\n\rb" the two characters are separate
    // line ends with an empty line between them.
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},           {"\r\n", {""}},         {"a", {"a"}},
        {"a\r\nb", {"a", "b"}}, {"a\r\n\r\n", {"a", ""}}, {"a\n\rb", {"a", "", "b"}},
        {"a\r\rb\n", {"a", "", "b"}},
    };
    for (const Case& c : cases) EXPECT_EQ(fw::SplitLines(c.text), c.lines) << c.text;
}

TEST_F(TextFormatTest, AModuleThatCannotBeMadeEndsTheReadingWithItsError) {
    const std::string message =
        ErrorOf([&] { Load("Flarewave|1.0\r\n3\r\np_testpass.dll\r\np_gone.dll\r\np_testpass.dll\r\n1\r\n\r\n1\r\n\r\n"); });
    EXPECT_EQ(message, "This desktop depends on the \"p_gone.dll\" extension. Please\r\n"
                       "make sure it is available, restart the program and try again.");
    // The first module stays. The third line names a module that could be made, but it comes after
    // the failure and is not read.
    EXPECT_EQ(desktop->Modules().size(), 1u);
    // The view must be shown again even though the load ends in an exception.
    EXPECT_EQ(view.shown.back(), true);
}

TEST_F(TextFormatTest, AFileThatCannotBeReadRaises) {
    EXPECT_THROW(fw::LoadFromFile(*desktop, folder / "absent.fwd"), fw::Exception);
    // The folder exists but cannot be read as a file, which must raise just as a missing file
    // does.
    EXPECT_THROW(fw::LoadFromFile(*desktop, folder.Path()), fw::Exception);
}

TEST_F(TextFormatTest, SavingReplacesTheFileOrLeavesItWhole) {
    // The old contents are longer than the new ones, so leftover bytes would show up in the
    // comparison.
    std::ofstream(path, std::ios::binary) << "old contents that are longer than the new file will be\r\n";
    EXPECT_EQ(Save(), "Flarewave|1.0\r\n0\r\n\r\n");
    EXPECT_THROW(fw::SaveToFile(*desktop, folder / "missing/show.fwd"), std::exception);
    // A failed save must not create the missing folder on its way.
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST_F(TextFormatTest, ALinkToAModuleOffTheDesktopIsWarnedAboutAndWrittenEmpty) {
    fw::TDesktop other(*host);
    TModule& elsewhere = other.AddModule(10, true, "9", "out_testsink.dll", 10);
    TModule& source = Add("in_testsource.dll");
    TModule& sink = Add("out_testsink.dll");
    // The target belongs to the other desktop, so it has no position here that a link line could
    // name.
    source.Output(1).Connect(&elsewhere, 1);
    Link(source, 2, sink, 1);
    std::string bytes = Save();
    // other is destroyed at the end of this test, while source lives on in the fixture's desktop.
    // The link is cut first, but after Save, which needs it in place.
    source.Output(1).Disconnect();
    EXPECT_EQ(prompts.messages,
              std::vector<std::string>{"Warning: There was a problem with saving the file,\r\nsome information may be lost!"});
    // The source's block: 3 outputs, a blank line for the link that cannot be written, "1|1" for
    // the good one, a blank line for the unlinked third, then the sink's 0.
    EXPECT_NE(bytes.find("\r\n3\r\n\r\n1|1\r\n\r\n0\r\n"), std::string::npos) << bytes;
}

TEST_F(TextFormatTest, WhatTheTextFormCannotKeepIsWarnedAboutAfterSaving) {
    TModule& titled = Add("p_testpass.dll", "a=1");
    // The bar separates the fields of a module line, so it cannot stand in a title and comes back
    // as a blank.
    titled.Rename("Left|Right");
    // A module has one line in the file, so CR and LF become a blank each: "first  second" with
    // two.
    TModule& multiline = Add("p_testpass.dll", "first\r\nsecond");
    TModule& last = Add("p_testpass.dll", "tail  ");
    Link(titled, 1, multiline, 1);
    Link(multiline, 1, last, 1);
    std::string bytes = Save();
    // One message covers the whole save, however many modules are affected.
    ASSERT_EQ(prompts.messages.size(), 1u);
    const std::string& warning = prompts.messages[0];
    EXPECT_EQ(warning.rfind("Warning: The desktop was saved", 0), 0u) << warning;
    EXPECT_NE(warning.find("\"Left|Right\" (p_testpass.dll): the title"), std::string::npos) << warning;
    EXPECT_NE(warning.find("\"" + multiline.Name() + "\" (p_testpass.dll): the settings"), std::string::npos) << warning;
    EXPECT_EQ(warning.find("tail"), std::string::npos);

    // The file keeps its shape: every module and link reads back, the rest as near as it can.
    Load(bytes);
    EXPECT_TRUE(prompts.messages.empty());
    ASSERT_EQ(desktop->Modules().size(), 3u);
    EXPECT_EQ(At(0).GetTitle(), "Left Right");
    EXPECT_EQ(At(0).SaveSettings(), "a=1");
    EXPECT_EQ(At(1).SaveSettings(), "first  second");
    EXPECT_EQ(At(2).SaveSettings(), "tail  "); // blanks at the end of the last line are kept
    EXPECT_EQ(Links(0), std::vector<std::string>{"1|1"});
    EXPECT_EQ(Links(1), std::vector<std::string>{"2|1"});
}

TEST_F(TextFormatTest, LinkPositionsCountTheModulesOfTheFile) {
    TModule& already = Add("p_testpass.dll");
    // Written without Load, which would start from an empty desktop; here the file must be added
    // to a desktop that already has a module.
    std::ofstream(path, std::ios::binary) << ThreeModules + "3\r\n1|2\r\n\r\n\r\n0\r\n1\r\n1|1\r\n";
    fw::LoadFromFile(*desktop, path);
    ASSERT_EQ(desktop->Modules().size(), 4u);
    // Position 1 is the file's sink (now at 2), not the file's source (now at 1).
    EXPECT_EQ(Links(1), (std::vector<std::string>{"2|2", "-", "-"}));
    // The file's pass-through is now at 3, and its "1|1" means input 1 of the file's sink, at 2 on
    // the desktop.
    EXPECT_EQ(Links(3), std::vector<std::string>{"2|1"});
    EXPECT_FALSE(already.Input(1).IsLinked());
}

TEST_F(TextFormatTest, BuildModuleLinesTakesTheSelectionInItsOrder) {
    TModule& a = Add("p_testpass.dll");
    TModule& b = Add("out_testsink.dll");
    Add("in_testsource.dll");
    // b is selected before a, the reverse of their order on the desktop, so the result shows which
    // order is used.
    b.SetSelected(true);
    a.SetSelected(true);
    EXPECT_EQ(fw::BuildModuleLines(*desktop, true, false),
              fw::ModuleToLine(b, false) + "\r\n" + fw::ModuleToLine(a, false) + "\r\n");
    // Without the selection the lines start with a, the first module on the desktop, although b
    // was selected first.
    EXPECT_EQ(fw::BuildModuleLines(*desktop, false, true).find(fw::ModuleToLine(a, true) + "\r\n"), 0u);
}

} // namespace
