// One module as one line of text: writing, reading, what the line cannot carry, and the
// mapping of module files that no longer exist.

#include "desktop_fixture.h"
#include "../common/keeping_kind.h"
#include "../common/recording_prompts.h"
#include "../common/temp_folder.h"

#include <filesystem>
#include <fstream>


#include "engine/core/errors.h"
#include "engine/core/text.h"
#include "engine/desktop/module_line.h"

using namespace fwtest;
namespace fs = std::filesystem;

namespace {

using fw::TModule;

// The tests compare the whole message, including its line break, so this must match the program's
// text exactly.
std::string Dependency(const std::string& file) {
    return "This desktop depends on the \"" + file + "\" extension. Please\r\n"
           "make sure it is available, restart the program and try again.";
}

class ModuleLineTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        host->Prompts = &prompts;
        prompts.pick = 0;
    }
    TModule& Read(const std::string& line, bool visible = true, bool selected = false, int dx = 0, int dy = 0) {
        return fw::ReadModuleLine(line, *desktop, visible, selected, dx, dy);
    }
    RecordingPrompts prompts;
};

// The fields are file, top, left, id, fade mark, layer, colour with title, an empty one, and the
// settings. Layer 0, the face colour and a title that was never changed are written as nothing.
// Without ids the id field stays but is empty, so the later fields keep their places.
TEST_F(ModuleLineTest, WritesTheNineFields) {
    TModule& plain = Add("p_testpass.dll");
    EXPECT_EQ(fw::ModuleToLine(plain, true), "p_testpass.dll|10|10|" + plain.Id() + "|||,||");
    EXPECT_EQ(fw::ModuleToLine(plain, false), "p_testpass.dll|10|10||||,||");

    TModule& full = Add("p_testpass.dll", "block=1");
    // SetBounds takes left before top, while the line has top before left, hence "20|30" below.
    full.SetBounds(30, 20);
    full.ExcludeFromFadeTime = true;
    full.SetLayer(3);
    full.SetColor(fw::Rgb(1, 2, 3));
    full.Rename("Mixer");
    // The colour is written as one decimal number with red lowest: 1 + 2 * 256 + 3 * 65536 =
    // 197121.
    EXPECT_EQ(fw::ModuleToLine(full, true), "p_testpass.dll|20|30|" + full.Id() + "|1|3|197121,Mixer||block=1");

    // The face colour, and RGB(240, 240, 240) which looks the same, are both "no colour".
    for (fw::TColor face : {fw::clBtnFace, fw::BtnFaceRgb}) {
        full.SetColor(face);
        EXPECT_EQ(fw::ModuleToLine(full, false), "p_testpass.dll|20|30||1|3|,Mixer||block=1");
    }
}

TEST_F(ModuleLineTest, ALineOfOnlyTheFileNameGivesTheDefaults) {
    ExtensionLog log(ModulePath("p_testpass.dll"));
    TModule& m = Read("p_testpass.dll");
    EXPECT_EQ(m.Top, 10);
    EXPECT_EQ(m.Left, 10);
    EXPECT_FALSE(m.Id().empty());
    // An id made for a line without one consists of digits.
    EXPECT_EQ(m.Id().find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(m.Layer(), 0);
    EXPECT_EQ(m.GetColor(), fw::clBtnFace);
    EXPECT_EQ(m.GetTitle(), m.Name());
    EXPECT_FALSE(m.ExcludeFromFadeTime);
    // Reading a line calls open even when there are no settings, with an empty text. A module
    // added from the menu gets no open.
    EXPECT_EQ(log.Lines("open"), std::vector<std::string>{"open "});
}

// A field that cannot be read falls back by itself and does not spoil its neighbours. Numbers may
// have a sign or blanks around them, but "3.5" gives 10. Any text in the fade field means yes.
// Layer 12 becomes 9 and -3 becomes 0. Colour 16777216 is one past the largest RGB value and gives
// the face colour, while 0 is a real black. A title ends at its comma, and settings end at the
// next bar, so "a|b" gives "a".
TEST_F(ModuleLineTest, FieldsReadWithTheirFallbacks) {
    settings.ShowLayer.fill(true);
    struct Case {
        std::string line;
        int top, left, layer;
        fw::TColor color;
        std::string title; // empty: the record's name
        bool fade;
        std::string settings;
    } cases[] = {
        {"p_testpass.dll|20|-5|77|1|4|255,Mixer||s=1", 20, -5, 4, fw::clRed, "Mixer", true, "s=1"},
        {"p_testpass.dll|x||77|x|y|  abc ,||", 10, 10, 0, fw::clBtnFace, "", true, ""},
        {"p_testpass.dll|+7|3.5|77||12| 65280 , Left, Right ||a|b", 7, 10, 9, fw::Rgb(0, 255, 0), "Left", false, "a"},
        {"p_testpass.dll|||77||-3|16777216,||", 10, 10, 0, fw::clBtnFace, "", false, ""},
        {"p_testpass.dll|||77|||-2147483633,||", 10, 10, 0, fw::clBtnFace, "", false, ""},
        {"p_testpass.dll|||77|||99999999999,T||", 10, 10, 0, fw::clBtnFace, "T", false, ""},
        {"p_testpass.dll|||77|||0,||x||y", 10, 10, 0, fw::clBlack, "", false, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TModule& m = Read(c.line);
        EXPECT_EQ(m.Top, c.top);
        EXPECT_EQ(m.Left, c.left);
        EXPECT_EQ(m.Layer(), c.layer);
        EXPECT_EQ(m.GetColor(), c.color);
        EXPECT_EQ(m.GetTitle(), c.title.empty() ? m.Name() : c.title);
        EXPECT_EQ(m.ExcludeFromFadeTime, c.fade);
        EXPECT_EQ(m.SaveSettings(), c.settings);
        // Frees the id 77, which every one of these lines uses.
        desktop->DestroyModule(m);
    }
}

// The title is set from the line, so the panel must be sized for it and not for the record's name.
// 19 * 7 = 133 is rounded up to 136, and 16 more make 152.
TEST_F(ModuleLineTest, ATitleIsLaidOut) {
    TModule& m = Read("p_testpass.dll||||||,A much longer title||"); // 19 characters at 7 pixels
    EXPECT_EQ(m.Width, 152);
}

TEST_F(ModuleLineTest, OffsetsVisibilitySelectionAndLayer) {
    // The offsets come as left then top, but the line has top then left: 6 + 100 = 106 and 5 + 200
    // = 205. The module asks to be hidden, yet its layer decides.
    TModule& pasted = Read("p_testpass.dll|5|6", false, true, 100, 200);
    EXPECT_EQ(pasted.Left, 106);
    EXPECT_EQ(pasted.Top, 205);
    EXPECT_TRUE(pasted.IsSelected());
    EXPECT_TRUE(pasted.IsVisible()); // layer 0 is shown

    // A layer that is not shown hides the module, which leaves the selection.
    TModule& hidden = Read("p_testpass.dll|5|6|||3|,||", false, true);
    EXPECT_FALSE(hidden.IsVisible());
    EXPECT_FALSE(hidden.IsSelected());

    // Offsets never overflow a coordinate.
    TModule& far = Read("p_testpass.dll|2147483647|-2147483648", true, false, -10, 10);
    EXPECT_EQ(far.Top, 2147483647);
    EXPECT_EQ(far.Left, -2147483648);
}

TEST_F(ModuleLineTest, IdsAreKeptAsStoredOrMadeWhenEmptyOrTaken) {
    EXPECT_EQ(Read("p_testpass.dll|||4711").Id(), "4711");
    // Blanks around an id belong to it and are kept, but an id of nothing except blanks counts as
    // empty and is replaced.
    EXPECT_EQ(Read("p_testpass.dll||| x7 ").Id(), " x7 "); // used unchanged
    std::string blank = Read("p_testpass.dll||| \t ").Id();
    EXPECT_FALSE(fw::TrimBlanks(blank).empty());
    // A repeated id would make two modules answer to it.
    std::string again = Read("p_testpass.dll|||4711").Id();
    // The first module with 4711 is still on the desktop, so the second must get a different id.
    EXPECT_NE(again, "4711");
    EXPECT_FALSE(again.empty());
}

TEST_F(ModuleLineTest, AnUnknownFileFailsWithTheDependencyMessage) {
    Add("p_testpass.dll");
    EXPECT_EQ(ErrorOf([&] { Read("p_missing.dll|1|2|3|||,||x"); }), Dependency("p_missing.dll"));
    EXPECT_EQ(ErrorOf([&] { Read(""); }), Dependency(""));
    EXPECT_EQ(desktop->Modules().size(), 1u);
}

TEST_F(ModuleLineTest, ALineReadsBackAsItWasWritten) {
    // Shows every layer, so that a module on layer 9 is not hidden while it is written and read.
    settings.ShowLayer.fill(true);
    TModule& m = Add("p_testpass.dll", "mode=2, speed=3 ");
    m.SetBounds(-40, 300);
    m.ExcludeFromFadeTime = true;
    m.SetLayer(9);
    m.SetColor(fw::Rgb(255, 128, 0));
    m.Rename("Front wash");
    std::string line = fw::ModuleToLine(m, true);

    // A second desktop is needed because on the first the id is still taken, and the module read
    // back would get a new one.
    fw::TDesktop other(*host, &port);
    TModule& back = fw::ReadModuleLine(line, other, true, false, 0, 0);
    EXPECT_EQ(back.FileName(), m.FileName());
    EXPECT_EQ(back.Id(), m.Id());
    EXPECT_EQ(back.Top, 300);
    EXPECT_EQ(back.Left, -40);
    EXPECT_TRUE(back.ExcludeFromFadeTime);
    EXPECT_EQ(back.Layer(), 9);
    EXPECT_EQ(back.GetColor(), fw::Rgb(255, 128, 0));
    EXPECT_EQ(back.GetTitle(), "Front wash");
    // The blank at the end of the settings must survive; unlike titles, settings are not trimmed.
    EXPECT_EQ(back.SaveSettings(), "mode=2, speed=3 ");
    // Writing the module again must give the same line, which also covers fields not compared
    // above.
    EXPECT_EQ(fw::ModuleToLine(back, true), line);
}

// In titles a bar, comma or line break character becomes one blank each, so "Left, Right" comes
// back with two blanks and "\r\n" leaves two as well. Blanks at the ends of a title are lost on
// reading and are reported too. In settings a line break character becomes a blank, but a bar
// makes the reader stop there, so "a|b" comes back as "a".
TEST_F(ModuleLineTest, WhatTheLineCannotCarryIsReportedAndNeverBreaksTheLine) {
    struct Case {
        std::string title;
        std::string settings;
        std::string loss;
        std::string readTitle, readSettings; // readTitle empty: the record's name
    } cases[] = {
        {"Wash", "a=1", "", "Wash", "a=1"},
        {"Left|Right", "a=1", "the title", "Left Right", "a=1"},
        {"Left, Right", "a=1", "the title", "Left  Right", "a=1"},
        {"Two\r\nlines", "a=1", "the title", "Two  lines", "a=1"},
        {" Padded ", "a=1", "the title", "Padded", "a=1"},
        {"Wash", "a|b", "the settings", "Wash", "a"},
        {"Wash", "one\r\ntwo\rthree\n", "the settings", "Wash", "one  two three "},
        {"A|B", "x\ny", "the title and the settings", "A B", "x y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + " / " + c.settings);
        TModule& m = Add("p_testpass.dll", c.settings.c_str());
        m.Rename(c.title);
        // Starts with other text, so the row without a loss proves that the call empties the
        // string.
        std::string loss = "stale";
        std::string line = fw::ModuleToLine(m, true, &loss);
        EXPECT_EQ(loss, c.loss);
        // A line break left inside would split one module into two lines of the desktop file.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);

        fw::TDesktop other(*host, &port);
        TModule& back = fw::ReadModuleLine(line, other, true, false, 0, 0);
        EXPECT_EQ(back.Id(), m.Id());
        EXPECT_EQ(back.GetTitle(), c.readTitle);
        EXPECT_EQ(back.SaveSettings(), c.readSettings);
        desktop->DestroyModule(m);
    }
}

// An empty answer means that the title can be kept. Letters beyond ASCII pass, while the
// separators and control characters, including tab and 0x7F, are refused.
TEST_F(ModuleLineTest, TitleProblemRefusesWhatTheFileCannotKeep) {
    for (const char* fine : {"Wash", "Front wash 2", "Läufer", "a;b/c"}) EXPECT_EQ(fw::TitleProblem(fine), "") << fine;
    for (const char* bad : {"a|b", "a,b", "a\r\nb", "tab\there", "\x7f"}) {
        std::string problem = fw::TitleProblem(bad);
        EXPECT_NE(problem.find("cannot hold"), std::string::npos) << bad;
    }
}

// ---- compatibility mapping, over a program folder that has the replacement files

class ModuleLineMappingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TempFolder("fw-module-line-");
        const fs::path root = folder->Path();
        const fs::path desc = fs::path(FW_TEST_EXTENSION_DIR) / "fwtest_desc.dll";
        const fs::path dlop = fs::path(FW_TEST_PROGRAM_DIR) / "dlop" / "testdlop.dll";
        fs::create_directories(root / "module");
        fs::create_directories(root / "lua");
        fs::create_directories(root / "dlop");
        for (const char* name : {"in_wavein.dll", "out_bands.dll", "out_text.dll"})
            fs::copy_file(desc, root / "module" / name);
        fs::copy_file(dlop, root / "dlop" / "b_dlop.dll");
        fs::copy_file(dlop, root / "dlop" / "a_dlop.dll");
        std::ofstream(root / "lua" / "fade.lua") << "-- fade\n";
        fs::create_directories(root / "empty");
        catalog = new fw::TCatalog(root.string() + "/");
        catalog->Discover();
        bare = new fw::TCatalog((root / "empty").string() + "/");
        bare->Discover();
    }
    static void TearDownTestSuite() {
        delete catalog;
        delete bare;
        delete folder;
    }
    void SetUp() override {
        prompts.pick = 0;
        Use(*catalog);
    }
    void Use(const fw::TCatalog& over) {
        desktop.reset();
        host = std::make_unique<fw::TStandardHost>(settings, over);
        host->SetKind(fw::ekLua, &kept);
        host->SetKind(fw::ekDLOP, &kept);
        host->Prompts = &prompts;
        desktop = std::make_unique<fw::TDesktop>(*host);
    }
    TModule& Read(const std::string& line) { return fw::ReadModuleLine(line, *desktop, true, false, 0, 0); }

    static TempFolder* folder;
    static fw::TCatalog* catalog;
    static fw::TCatalog* bare;
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    KeepingKind kept{{.name = "Kept", .inputs = 1, .outputs = 0}}; // for the Lua and DLOP entries
    RecordingPrompts prompts;
    std::unique_ptr<fw::TStandardHost> host;
    std::unique_ptr<fw::TDesktop> desktop;
};

TempFolder* ModuleLineMappingTest::folder = nullptr;
fw::TCatalog* ModuleLineMappingTest::catalog = nullptr;
fw::TCatalog* ModuleLineMappingTest::bare = nullptr;

// Stereo input ends up with ",4096" whether or not it had settings. The two zoom modules become
// "l" or "r", and their old text is dropped. A text module without a title takes its text up to
// the first comma, so "Hello ,big,red" is titled "Hello", but a title in the line wins. A script
// path is cut to its file name, after either kind of slash, and becomes a module of that name with
// no settings.
TEST_F(ModuleLineMappingTest, RetiredModulesBecomeTheirReplacements) {
    struct Case {
        std::string line;
        std::string file, settings, title; // title empty: the record's name
    } cases[] = {
        {"in_waveinstereo.dll|1|2|||||| 1,2048", "in_wavein.dll", ",4096", ""},
        {"in_waveinstereo.dll", "in_wavein.dll", ",4096", ""},
        {"out_bandsleftzoom.dll||||||,||wide", "out_bands.dll", "l", ""},
        {"out_bandsrightzoom.dll||||||,||", "out_bands.dll", "r", ""},
        {"out_bigtext.dll||||||,||Hello ,big,red", "out_text.dll", "Hello ,big,red", "Hello"},
        {"out_text.dll||||||,||Plain text", "out_text.dll", "Plain text", "Plain text"},
        {"out_text.dll||||||,Named||Hello,x", "out_text.dll", "Hello,x", "Named"},
        {"out_text.dll||||||,||", "out_text.dll", "", ""},
        {"in_wavein.dll||||||,||,1024", "in_wavein.dll", ",1024", ""},
        {R"(proc_script.dll||||||,||C:\Shows\lua\fade.lua)", "fade.lua", "", ""},
        {"proc_script.dll||||||,Fader||/home/show/fade.lua", "fade.lua", "", "Fader"},
        {"proc_script.dll||||||,||fade.lua", "fade.lua", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        TModule& m = Read(c.line);
        EXPECT_EQ(m.FileName(), c.file);
        EXPECT_EQ(m.SaveSettings(), c.settings);
        EXPECT_EQ(m.GetTitle(), c.title.empty() ? m.Name() : c.title);
        desktop->DestroyModule(m);
    }
    // None of these replacements is a matter of choice, so the user must not have been asked.
    EXPECT_TRUE(prompts.offered.empty());
}

TEST_F(ModuleLineMappingTest, AScriptWhoseFileIsAbsentStaysProcScript) {
    for (const char* line : {R"(proc_script.dll||||||,||C:\lua\gone.lua)", "proc_script.dll||||||,||C:\\lua\\",
                             "proc_script.dll||||||,||..", "proc_script.dll"})
        EXPECT_EQ(ErrorOf([&] { Read(line); }), Dependency("proc_script.dll")) << line;
    EXPECT_TRUE(desktop->Modules().empty());
}

TEST_F(ModuleLineMappingTest, PlugoutBecomesTheDlopTheUserPicks) {
    prompts.pick = 1;
    TModule& m = Read("out_plugout.dll|4|5||||,||kept");
    ASSERT_EQ(prompts.offered.size(), 1u);
    EXPECT_EQ(prompts.offered[0], (std::vector<std::string>{"a_dlop.dll", "b_dlop.dll"}));
    EXPECT_EQ(m.FileName(), "b_dlop.dll");
    EXPECT_EQ(m.Kind(), fw::ekDLOP);
    EXPECT_EQ(m.SaveSettings(), "kept");

    // Asked once per module; the same DLOP twice on one desktop is refused.
    std::string second = ErrorOf([&] { Read("out_plugout.dll"); });
    EXPECT_EQ(prompts.offered.size(), 2u);
    EXPECT_NE(second.find("already contains a DLOP of type \"b_dlop.dll\""), std::string::npos) << second;
    EXPECT_EQ(desktop->Modules().size(), 1u);
}

TEST_F(ModuleLineMappingTest, PlugoutWithoutAChoiceFailsWithTheDependencyMessage) {
    prompts.pick = -1;
    EXPECT_EQ(ErrorOf([&] { Read("out_plugout.dll"); }), Dependency("out_plugout.dll"));
    EXPECT_EQ(prompts.offered.size(), 1u);

    host->Prompts = nullptr; // no one to ask: declined
    EXPECT_EQ(ErrorOf([&] { Read("out_plugout.dll"); }), Dependency("out_plugout.dll"));

    Use(*bare); // no DLOP installed: the list is never shown
    EXPECT_EQ(ErrorOf([&] { Read("out_plugout.dll"); }), Dependency("out_plugout.dll"));
    EXPECT_EQ(prompts.offered.size(), 1u);
    EXPECT_TRUE(desktop->Modules().empty());
}

} // namespace
