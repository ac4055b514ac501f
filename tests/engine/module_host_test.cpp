// Making, laying out, selecting, layering, ordering and taking down modules.

#include "desktop_fixture.h"

#include <map>
#include <set>

#include "engine/core/errors.h"
#include "engine/desktop/text_format.h"

using namespace fwtest;

namespace {

using fw::TModule;

// A desktop built without a port has no panels to give out, yet modules may use the handle to tell
// themselves apart. So two modules of one library must get handles that are both set and
// different.
TEST_F(DesktopTest, WithoutAViewEveryModuleStillGetsAHandleOfItsOwn) {
    fw::TDesktop headless(*host); // as flarewave-cli runs a show
    TModule& a = headless.AddModule(10, true, "1", "p_testpass.dll", 10);
    TModule& b = headless.AddModule(10, true, "2", "p_testpass.dll", 10);
    EXPECT_NE(a.Rec()->Handle, nullptr);
    EXPECT_NE(a.Rec()->Handle, b.Rec()->Handle);
}

// Follows one module from create to destroy through the log its library writes, so the order is
// checked from the module's side as well as from the desktop's.
TEST_F(DesktopTest, AModuleIsMadeFromItsLibraryAndTakenDownInOrder) {
    ExtensionLog log(ModulePath("p_testsettings.dll"));
    TModule& m = Add("p_testsettings.dll");
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"create"}); // from a menu: no open
    EXPECT_EQ(m.Kind(), fw::ekModule);
    EXPECT_EQ(m.GetTitle(), m.Name());
    EXPECT_EQ(m.InputCount(), 1);
    EXPECT_EQ(m.OutputCount(), 1);
    EXPECT_TRUE(m.HasSettings());
    EXPECT_FALSE(m.TakesPartInScenes());
    // The fixture's port hands out its own address as the panel handle, so equality here proves
    // that the handle came from the view.
    EXPECT_EQ(m.Rec()->Handle, &port); // the panel handle reached create
    EXPECT_TRUE(m.IsVisible());
    EXPECT_EQ(desktop->Modules(), std::vector<TModule*>{&m});

    desktop->DestroyModule(m);
    EXPECT_EQ(log.Lines().back(), "destroy");
    EXPECT_TRUE(desktop->Modules().empty());
    EXPECT_EQ(port.panelsDestroyed, 1);
}

// The settings text plays two parts: it tells the module how many extra characters to report, and
// it is the text that must come back. With "a=1,extra=500" the module reports 500 characters
// beyond those 13, and still just the 13 may be kept.
TEST_F(DesktopTest, ASavedTextEndsAtItsFirstZeroWhateverLengthTheModuleReports) {
    // extra=N: the module reports N characters more than it wrote, a zero and then '#'.
    struct Case {
        const char* settings;
    } cases[] = {
        {"a=1,extra=1"},     // one zero too many
        {"a=1,extra=500"},   // a zero, then text the module left behind it
        {"extra=70000,b=2"}, // more than the buffer holds
    };
    for (const Case& c : cases) {
        TModule& m = Add("p_testpass.dll", c.settings);
        EXPECT_EQ(m.SaveSettings(), c.settings);
        // A zero kept inside one module's settings would end up in the middle of the desktop's
        // text, so the whole text is searched too.
        EXPECT_EQ(fw::DesktopToText(*desktop).find('\0'), std::string::npos) << c.settings;
        desktop->DestroyModule(m);
    }
    TModule& scene = Add("p_testscene.dll");
    // The scene text is given straight to the module's callback, so that SaveScene has something
    // to fetch. It must be cut at the first zero just as SaveSettings is.
    scene.Ops().openscene(scene.Rec(), "level=7,extra=40", 0, 0);
    EXPECT_EQ(scene.SaveScene(), "level=7,extra=40");
}

// Pins are numbered from 1, so the last of three outputs is Output(3). A record without names
// gives empty hints.
TEST_F(DesktopTest, PinHintsComeFromTheRecordNames) {
    TModule& source = Add("in_testsource.dll");
    ASSERT_EQ(source.OutputCount(), 3);
    EXPECT_EQ(source.Output(1).Hint(), "out a");
    EXPECT_EQ(source.Output(3).Hint(), "out c");
    TModule& sink = Add("out_testsink.dll");
    EXPECT_EQ(sink.Input(2).Hint(), "in 2");
    TModule& probe = AddProbe({.inputs = 2, .outputs = 0});
    EXPECT_EQ(probe.Input(2).Hint(), ""); // no names at all
}

// The wider of pins and title decides the width. One pin needs 33 pixels and each further one 24,
// so five outputs give 33 + 4 * 24 = 129. A title of 150 is rounded up to 152 and gets 16 more,
// 168. Without inputs the title moves up from 32 to 8 and the outputs from 56 to 32. Sizes and
// tops set in the record replace the computed ones, as in the last row, where outputs at 60 give a
// height of 84.
TEST_F(DesktopTest, ArrangeSizesThePanelFromPinsTitleAndRecord) {
    struct Case {
        ProbeShape shape;
        int titleWidth;
        int width, height, titleTop, inputTop, outputTop;
    } cases[] = {
        {{.inputs = 2, .outputs = 5}, 10, 129, 80, 32, 8, 56},
        {{.inputs = 2, .outputs = 5}, 150, 168, 80, 32, 8, 56},
        {{.inputs = 0, .outputs = 1}, 10, 33, 56, 8, 0, 32},
        {{.inputs = 1, .outputs = 1, .titleTop = -2}, 10, 33, 56, 8, 8, 32},
        {{.inputs = 1, .outputs = 0, .height = 100}, 10, 33, 100, 32, 8, 0},
        {{.inputs = 1, .outputs = 1, .width = 200, .inputsTop = 4, .titleTop = 20, .outputsTop = 60}, 10, 200, 84, 20, 4, 60},
    };
    for (const Case& c : cases) {
        // The title's width must be set before the module is made, because the layout read below
        // is already done when AddProbe returns.
        port.fixedTitleWidth = c.titleWidth;
        TModule& m = AddProbe(c.shape);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(m.Width, c.width);
        EXPECT_EQ(m.Height, c.height);
        EXPECT_EQ(m.Layout().TitleTop, c.titleTop);
        EXPECT_EQ(m.Layout().TitleWidth, c.width - 2);
        // A side without pins has no first pin to ask for, so the expected top of 0 in such a row
        // is a filler that is never compared.
        if (m.InputCount()) {
            EXPECT_EQ(m.Input(1).Top, c.inputTop);
        }
        if (m.InputCount() > 1) {
            EXPECT_EQ(m.Input(2).Left, 32);
        }
        if (m.OutputCount()) {
            EXPECT_EQ(m.Output(1).Top, c.outputTop);
            // The last output ends 8 pixels from the right edge.
            EXPECT_EQ(m.Output(m.OutputCount()).Left + fw::TConnector::Size, c.width - 8);
        }
        EXPECT_EQ(m.Layout().MarkerTop, c.height - 6);
        EXPECT_EQ(m.Layout().SettingsLeft, c.width - 11);
    }
}

TEST_F(DesktopTest, RenamingToNothingRestoresTheNameAndRelayouts) {
    TModule& m = AddProbe({.name = "Probe"});
    m.Rename("A much longer title than before");
    EXPECT_EQ(m.GetTitle(), "A much longer title than before");
    EXPECT_EQ(m.Width, 240); // 31 characters of 7 pixels: 217, to 224 on the 8-pixel grid, and 8 each side
    m.Rename("");
    EXPECT_EQ(m.GetTitle(), "Probe");
    EXPECT_EQ(m.Width, 56); // 35 pixels, to 40 on the grid, and 8 each side
}

TEST_F(DesktopTest, RefusedModulesLeaveNothingBehind) {
    struct Case {
        const char* file;
        ProbeShape shape;
        const char* message;
    } cases[] = {
        {"nowhere.dll", {}, "This desktop depends on the \"nowhere.dll\" extension. Please\r\nmake sure it"},
        {"in_testnoinit.dll", {}, "This desktop depends on the \"in_testnoinit.dll\""},
        {"out_compout.dll", {.nullRecord = true}, "cannot be used: it made no module record"},
        {"out_compout.dll", {.inputs = 65}, "cannot be used: it asks for 65 inputs"},
        {"out_compout.dll", {.outputs = -1}, "cannot be used: it asks for 1 inputs and -1 outputs"},
        {"in_compin.dll", {}, "modules of the kind \"component input\" are not available"},
    };
    host->SetKind(fw::ekComponentIn, nullptr); // a kind this build would lack
    for (const Case& c : cases) {
        probes.next.push_back(c.shape);
        const std::string error = ErrorOf([&] { desktop->AddModule(0, true, "1", c.file, 0); });
        EXPECT_NE(error.find(c.message), std::string::npos) << c.file << ": " << error;
        EXPECT_TRUE(desktop->Modules().empty());
        probes.next.clear();
    }
    EXPECT_EQ(port.panelsMade, port.panelsDestroyed);
    EXPECT_EQ(probes.destroyed.size(), 2u); // refused records went back to their modules
}

// A kind with a single record held as a member, which is why destroy frees nothing. One record is
// enough because the second module of the file is refused.
struct OneDlopKind : fw::IModuleKind {
    TModuleRecord rec{};
    TModuleRecord* Create(TModule&, const fw::TExternal&, void*, fw::TModuleOps& ops) override {
        ops.destroy = [](TModuleRecord*) {};
        ops.action = [](TModuleRecord*, int32_t, int32_t, const char*, const char*, FwValue*) -> uint8_t { return 0; };
        ops.open = [](TModuleRecord*, const char*) {};
        ops.save = [](TModuleRecord*, char*, int32_t) -> int32_t { return 0; };
        rec.Name = "DLOP";
        rec.InputCount = 4;
        return &rec;
    }
};

TEST_F(DesktopTest, OnlyOneDlopOfAFilePerDesktop) {
    OneDlopKind dlops;
    host->SetKind(fw::ekDLOP, &dlops);
    Add("testdlop.dll");
    EXPECT_EQ(ErrorOf([&] { Add("testdlop.dll"); }),
              "This desktop already contains a DLOP of type \"testdlop.dll\".\r\n"
              "It is not possible to add multiple DLOPs of the same type to a desktop.");
    EXPECT_EQ(desktop->Modules().size(), 1u);
    Add("p_testpass.dll");
    Add("p_testpass.dll"); // any other file may come twice
    EXPECT_EQ(desktop->Modules().size(), 3u);
}

// Hiding a module has to drop it from the selection too, or selection commands would change
// modules the user cannot see.
TEST_F(DesktopTest, LayersDecideVisibilityAndTitleColour) {
    TModule& m = AddProbe({});
    m.SetSelected(true);
    m.SetLayer(3);
    EXPECT_FALSE(m.IsVisible());
    EXPECT_FALSE(m.IsSelected());
    EXPECT_TRUE(desktop->Selection().empty());
    EXPECT_EQ(m.TitleColor(), fw::clGray);
    EXPECT_EQ(m.LayerText(), "3");
    settings.ShowLayer[3] = true;
    // Changing the flag is followed by this call, which brings modules already on the desktop into
    // line with the settings.
    desktop->ApplyLayerVisibility();
    EXPECT_TRUE(m.IsVisible());
    m.SetLayer(0);
    EXPECT_EQ(m.TitleColor(), fw::TitleBlue);
    EXPECT_EQ(m.LayerText(), "");
    m.SetLayer(12); // out of range: the nearest layer
    EXPECT_EQ(m.Layer(), 9);
    m.SetLayer(-4);
    EXPECT_EQ(m.Layer(), 0);
}

// The hidden module c is left out by SelectAll, so the bounds and colours below concern a and b
// alone.
TEST_F(DesktopTest, SelectionCommands) {
    TModule& a = AddProbe({.name = "a"});
    TModule& b = AddProbe({.name = "b"});
    TModule& c = AddProbe({.name = "c"});
    c.SetLayer(5); // hidden
    a.SetBounds(100, 50);
    b.SetBounds(10, 200);
    desktop->SelectAll(true);
    EXPECT_EQ(desktop->Selection(), (std::vector<TModule*>{&a, &b}));
    fw::TBounds bounds = desktop->SelectionBounds();
    EXPECT_TRUE(bounds.Any);
    EXPECT_EQ(bounds.Left, 10);
    EXPECT_EQ(bounds.Top, 50);
    // The box runs from the smallest left and top to the largest right and bottom. The right edge
    // is a's, at 100 plus its width, and the bottom edge is b's, at 200 plus its height.
    EXPECT_EQ(bounds.Width, 100 + a.Width - 10);
    EXPECT_EQ(bounds.Height, 200 + b.Height - 50);

    EXPECT_EQ(desktop->SelectionColor(), fw::clBtnFace);
    b.SetColor(fw::Rgb(1, 2, 3));
    // With a still in the face colour, the colour reported for the selection is the one that was
    // set on b.
    EXPECT_EQ(desktop->SelectionColor(), fw::Rgb(1, 2, 3));
    desktop->SetSelectionColor(fw::clRed);
    EXPECT_EQ(a.GetColor(), fw::clRed);

    // The selection shrinks while its layer is being set, because each module leaves it on
    // becoming hidden. Both must still get layer 7; a walk over the live list could pass over b
    // once a is gone.
    desktop->SetSelectionLayer(7); // both become hidden and leave the selection
    EXPECT_TRUE(desktop->Selection().empty());
    EXPECT_EQ(a.Layer(), 7);
    EXPECT_EQ(b.Layer(), 7);
    EXPECT_FALSE(desktop->SelectionBounds().Any);
}

// The end of the list is the front. Modules move one at a time in selection order: a then b to the
// end turns a b c into c a b, which keeps their order. Moving a then b to the start gives a c b
// and then b a c, which reverses it.
TEST_F(DesktopTest, ZOrderIsAlsoThePassOrder) {
    TModule& a = AddProbe({.name = "a"});
    TModule& b = AddProbe({.name = "b"});
    TModule& c = AddProbe({.name = "c"});
    a.SetSelected(true);
    b.SetSelected(true);
    desktop->BringSelectionToFront();
    EXPECT_EQ(desktop->Modules(), (std::vector<TModule*>{&c, &a, &b}));
    desktop->SendSelectionToBack(); // the last selected ends up first
    EXPECT_EQ(desktop->Modules(), (std::vector<TModule*>{&b, &a, &c}));
    EXPECT_EQ(desktop->IndexOfModule(c), 2);
}

TEST_F(DesktopTest, IdsAreUniqueAndPastedIdsTranslate) {
    TModule& a = AddProbe({});
    a.SetId("42");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        std::string id = desktop->NewModuleId();
        // An id held by a module on the desktop must never be handed out.
        EXPECT_NE(id, "42");
        EXPECT_EQ(id, std::to_string(std::stoll(id))); // plain decimal
        EXPECT_LE(std::stoll(id), 99999998);
        seen.insert(id);
    }
    // The ids are not given to modules, so a few repeats among 200 draws are allowed; the limit
    // just shows that they vary.
    EXPECT_GT(seen.size(), 190u);
    // The key is the stored id as a number and the value is the id now in use, so "7" and "007"
    // both lead to "42". Text that is not wholly a number cannot use the table.
    std::map<long long, std::string> translation{{7, "42"}};
    EXPECT_EQ(desktop->FindModuleById("7", &translation), &a);
    EXPECT_EQ(desktop->FindModuleById("007", &translation), &a);
    EXPECT_EQ(desktop->FindModuleById("7"), nullptr);
    EXPECT_EQ(desktop->FindModuleById("7abc", &translation), nullptr); // not the number 7
    EXPECT_EQ(desktop->FindModuleById("42"), &a);
}

// Ids and places are looked up through an index: it must follow renames, deletes, re-adds and
// every change of order, and of two modules with one id find the first in order.
TEST_F(DesktopTest, LookupsFollowRenamesDeletesAndOrder) {
    TModule& a = AddProbe({});
    TModule& b = AddProbe({});
    TModule& c = AddProbe({});
    a.SetId("a");
    b.SetId("b");
    c.SetId("c");
    // This lookup makes the desktop work out the places now, so that the later checks would catch
    // an index left as it was.
    EXPECT_EQ(desktop->IndexOfModule(c), 2); // the places are known before any change
    b.SetId("b2");
    EXPECT_EQ(desktop->FindModuleById("b"), nullptr);
    EXPECT_EQ(desktop->FindModuleById("b2"), &b);

    desktop->DestroyModule(b);
    EXPECT_EQ(desktop->FindModuleById("b2"), nullptr);
    // With b gone the order is a c, so c moves from place 2 to 1. The module added next goes to
    // the end, at 2.
    EXPECT_EQ(desktop->IndexOfModule(c), 1);
    TModule& again = desktop->AddModule(10, true, "b2", "out_compout.dll", 10); // an undone delete
    EXPECT_EQ(desktop->FindModuleById("b2"), &again);
    EXPECT_EQ(desktop->IndexOfModule(again), 2);

    c.SetId("a"); // now a and c share an id
    EXPECT_EQ(desktop->FindModuleById("a"), &a);
    // The order becomes c a again, so c is now the first with the shared id. Bringing it to the
    // front gives a again c, and the answer returns to a.
    desktop->SendModuleToBack(c);
    EXPECT_EQ(desktop->FindModuleById("a"), &c);
    desktop->BringModuleToFront(c);
    EXPECT_EQ(desktop->FindModuleById("a"), &a);
    // Modules missing from the list given are kept and follow those named, so a ends up last.
    desktop->SetOrder({&again, &c});
    EXPECT_EQ(desktop->Modules(), (std::vector<TModule*>{&again, &c, &a}));
    EXPECT_EQ(desktop->FindModuleById("a"), &c);
    EXPECT_EQ(desktop->IndexOfModule(a), 2);
    // The module that answered to "a" is deleted while another still has that id. Dropping the id
    // from the index altogether would lose the remaining one.
    desktop->DestroyModule(c);
    EXPECT_EQ(desktop->FindModuleById("a"), &a);
    EXPECT_EQ(desktop->IndexOfModule(a), 1);

    desktop->Clear();
    EXPECT_EQ(desktop->FindModuleById("a"), nullptr);
    TModule& fresh = AddProbe({});
    EXPECT_EQ(desktop->IndexOfModule(fresh), 0);
    EXPECT_EQ(desktop->FindModuleById(fresh.Id()), &fresh);
}

TEST_F(DesktopTest, KeysReachEveryModuleThatTakesThemInOrder) {
    ExtensionLog log(ModulePath("in_testkeys.dll"));
    TModule& first = Add("in_testkeys.dll", "tag=one");
    Add("p_testpass.dll");
    Add("in_testkeys.dll", "tag=two");
    (void)first;
    // Clears what making the modules wrote. Both modules share the log of their library, and the
    // tag tells their lines apart.
    log.Reset();
    // The second value must arrive whole: 0x001E0001 is 30 * 65536 + 1 = 1966081.
    desktop->ForwardKey(65, 0x001E0001);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"one: keyboard 65 1966081", "two: keyboard 65 1966081"}));
}

TEST_F(DesktopTest, ClearDestroysEveryModuleFirstToLast) {
    AddProbe({.name = "a"});
    TModule& b = AddProbe({.name = "b"});
    AddProbe({.name = "c"});
    // Puts b first, so that the expected order differs from the order of making and shows that
    // Clear goes by the list.
    desktop->SendModuleToBack(b);
    desktop->Clear();
    EXPECT_TRUE(desktop->Modules().empty());
    EXPECT_EQ(probes.destroyed, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(DesktopTest, ResumePaintNeverGoesBelowZero) {
    // A resume without a suspend must not be counted. A count of -1 would make the next suspend
    // bring it to 0 and leave painting on.
    desktop->ResumePaint();
    EXPECT_FALSE(desktop->PaintSuspended());
    desktop->SuspendPaint();
    desktop->SuspendPaint();
    desktop->ResumePaint();
    EXPECT_TRUE(desktop->PaintSuspended());
    desktop->ResumePaint();
    EXPECT_FALSE(desktop->PaintSuspended());
}

} // namespace
