// The desktop with the mouse: placing modules, linking pins, selecting and moving.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <memory>

#include <QLineEdit>

#include "window_fixture.h"

#include "engine/core/settings.h"
#include "platform/dynlib.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formflarewave.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/desktopview.h"
#include "gui/desktop/modulepanel.h"
#include "gui/ui/formdetails.h"

namespace {

using fw::TModule;

// Drives the desktop view with synthetic mouse and key events, then reads the outcome back from
// the engine's modules, the view and the window. Item finds a menu entry by its caption, and Place
// uses it to add modules through the popup as a user would. The point helpers turn a module's
// position and layout into canvas coordinates, which Press, Release and Click send to the canvas.
// A drag is thus a press, optional moves and a release, with the positions checked afterwards. The
// helpers need the view that SetUp fetches.
QAction* Item(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions())
        if (action->text() == caption) return action;
    return nullptr;
}

class DesktopGuiTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Fetched after the base set-up, so that the window is ready to hand out its desktop view.
        // The pointer is borrowed, not owned.
        view = window->Desktop();
    }

    // Places a module of the Test group from the popup at a desktop point.
    TModule& Place(const QString& category, const QString& caption, QPoint at) {
        // The popup is opened for the point it remembers, then hidden at once: triggering an
        // action does not need a visible menu.
        view->OpenPopup(at);
        window->PopupMenu()->hide();
        QList<QAction*> popup = window->PopupMenu()->actions();
        // The popup holds the three category sections with a separator after each, so the sections
        // sit at 0, 2 and 4. A category other than "Input" or "Process" falls through to the
        // output section.
        int section = category == "Input" ? 0 : category == "Process" ? 2 : 4;
        // The caption must exist in that section: Item returns null for an unknown one and the
        // result is used unchecked.
        Item(popup[section]->menu(), caption)->trigger();
        flush();
        // A new module is appended to the engine's list, so the last entry is the one just placed.
        return *Engine().Modules().back();
    }
    TModulePanel* Panel(TModule& m) const { return view->PanelOf(m); }
    // The middle of a pin, and a point on a module's body, in desktop coordinates.
    QPoint PinPoint(fw::TConnector& pin) const { return view->PinBounds(pin).center(); }
    // The offset counts from the module's top left corner. Drag tests rely on it: the module keeps
    // this distance to the pointer while it is moved.
    static QPoint BodyPoint(TModule& m, QPoint offset = QPoint(5, 5)) { return QPoint(m.Left, m.Top) + offset; }
    // Halfway across the module and 4 pixels below the top of its title area, taken from the
    // layout so that it follows the module's size.
    static QPoint TitlePoint(TModule& m) {
        return QPoint(m.Left + m.Width / 2, m.Top + m.Layout().TitleTop + 4);
    }
    QWidget* Canvas() const { return view->Canvas(); }
    void Press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(Canvas(), button, mods, at);
    }
    void Release(QPoint at, Qt::MouseButton button = Qt::LeftButton) { QTest::mouseRelease(Canvas(), button, {}, at); }
    // Sends a press and a release at the same point, so whatever the press starts is also ended
    // here. Tests that look at the state in between use Press and Release.
    void Click(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(Canvas(), button, mods, at);
    }
    // Lets queued events, such as pending repaints, run before the test goes on.
    static void flush() { QApplication::processEvents(); }

    TDesktopView* view = nullptr;
};

TEST_F(DesktopGuiTest, APopupModuleLandsWhereTheRightClickWas) {
    TModule& m = Place("Input", "Test Source", QPoint(120, 80));
    EXPECT_EQ(m.FileName(), "in_testsource.dll");
    EXPECT_EQ(m.Left, 120);
    EXPECT_EQ(m.Top, 80);
    EXPECT_TRUE(m.IsVisible());
    TModulePanel* panel = Panel(m);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Bounds(), QRect(120, 80, m.Width, m.Height));
    // The handle create() got names this panel.
    EXPECT_EQ(m.Rec()->Handle, static_cast<void*>(panel));
    TPanelPart part;
    fw::TConnector* pin = nullptr;
    // ModuleAt also reports which part of the module was hit and, for a pin, the pin itself.
    EXPECT_EQ(view->ModuleAt(PinPoint(m.Output(3)), &part, &pin), &m);
    EXPECT_EQ(part, TPanelPart::Pin);
    EXPECT_EQ(pin, &m.Output(3));
    // The panel's left edge is at x = 120, so x = 119 is the first column outside it.
    EXPECT_EQ(view->ModuleAt(QPoint(119, 80)), nullptr);
}

TEST_F(DesktopGuiTest, AMainMenuModuleFollowsTheMouseUntilDropped) {
    QMenu* input = window->menuBar()->findChild<QMenu*>("miInput");
    Item(Item(input, "Test")->menu(), "Test Source")->trigger();
    // The module is already in the engine's list while it is carried; dropping it makes it visible
    // and gives it its place.
    TModule& m = *Engine().Modules().back();
    EXPECT_FALSE(m.IsVisible()); // hidden while it is carried
    EXPECT_TRUE(view->Dragging());
    Click(QPoint(200, 150));
    EXPECT_TRUE(m.IsVisible());
    // A carried module has no grab offset: its top left corner lands exactly at the pointer.
    EXPECT_EQ(QPoint(m.Left, m.Top), QPoint(200, 150));
    EXPECT_FALSE(view->Dragging());
}

TEST_F(DesktopGuiTest, EscOrARightClickRemovesAModuleBeingPlaced) {
    QMenu* input = window->menuBar()->findChild<QMenu*>("miInput");
    // Way 0 cancels with Esc, way 1 with a right click. Each round has to leave the desktop empty,
    // or the size check of the next one fails.
    for (int way = 0; way < 2; ++way) {
        Item(Item(input, "Test")->menu(), "Test Source")->trigger();
        ASSERT_EQ(Engine().Modules().size(), 1u);
        if (way == 0)
            QTest::keyClick(Canvas(), Qt::Key_Escape);
        else
            Click(QPoint(100, 100), Qt::RightButton);
        EXPECT_TRUE(Engine().Modules().empty());
        EXPECT_FALSE(view->Dragging());
    }
}

TEST_F(DesktopGuiTest, DraggingFromAnOutputToAnInputLinksThemAndARightClickUnlinks) {
    TModule& source = Place("Input", "Test Source", QPoint(20, 20));
    TModule& sink = Place("Output", "Sink", QPoint(40, 200));
    Press(PinPoint(source.Output(2)));
    QTest::mouseMove(Canvas(), PinPoint(sink.Input(1)));
    Release(PinPoint(sink.Input(1)));
    // A link is recorded at both ends, so the output's target and the input's source are checked
    // separately.
    EXPECT_EQ(source.Output(2).TargetModule(), &sink);
    EXPECT_EQ(sink.Input(1).Source(), &source.Output(2));

    // Hovering a linked pin highlights its link and fills the pin panels of the status bar.
    QTest::mouseMove(Canvas(), PinPoint(sink.Input(1)));
    EXPECT_EQ(Engine().HighlightedOutput(), &source.Output(2));
    EXPECT_EQ(window->StatusPanels()->PanelText(2), "in 1");
    EXPECT_EQ(window->StatusPanels()->PanelText(3), "in 1");
    // Four pixels inside the bottom right corner: still on the sink but off its pins, so the
    // highlight and the panel text have to clear.
    QTest::mouseMove(Canvas(), BodyPoint(sink, QPoint(sink.Width - 4, sink.Height - 4)));
    EXPECT_EQ(Engine().HighlightedOutput(), nullptr);
    EXPECT_EQ(window->StatusPanels()->PanelText(2), "");

    // The click goes to the input, yet the output at the other end must lose the link too.
    Click(PinPoint(sink.Input(1)), Qt::RightButton);
    EXPECT_FALSE(source.Output(2).IsLinked());
    EXPECT_FALSE(sink.Input(1).IsLinked());
}

TEST_F(DesktopGuiTest, DroppingAPinOnAPinOfItsOwnKindLinksNothing) {
    TModule& a = Place("Process", "Pass Through", QPoint(20, 20));
    TModule& b = Place("Process", "Pass Through", QPoint(200, 20));
    Press(PinPoint(a.Output(1)));
    Release(PinPoint(b.Output(1)));
    // The second try does join an output to an input, but both belong to the same module, and that
    // must not link either.
    Press(PinPoint(a.Output(1)));
    Release(PinPoint(a.Input(1)));
    EXPECT_FALSE(a.Output(1).IsLinked());
    EXPECT_FALSE(b.Output(1).IsLinked());
}

TEST_F(DesktopGuiTest, ABandSelectsTheModulesItOverlapsAndAGroupDragMovesThemTogether) {
    TModule& a = Place("Process", "Pass Through", QPoint(20, 20));
    TModule& b = Place("Process", "Pass Through", QPoint(120, 40));
    TModule& c = Place("Process", "Pass Through", QPoint(300, 300));
    // Drawn up and to the left, from below b to above a.
    Press(QPoint(250, 110));
    QTest::mouseMove(Canvas(), QPoint(70, 30));
    Release(QPoint(25, 25));
    EXPECT_TRUE(a.IsSelected());
    EXPECT_TRUE(b.IsSelected());
    EXPECT_FALSE(c.IsSelected());

    // The press at (25, 25) and the release at (65, 105) give a shift of (40, 80). So a goes from
    // (20, 20) to (60, 100) and b from (120, 40) to (160, 120), while the unselected c stays.
    Press(BodyPoint(a));
    QTest::mouseMove(Canvas(), QPoint(65, 105));
    Release(QPoint(65, 105));
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(60, 100));
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(160, 120));
    EXPECT_EQ(QPoint(c.Left, c.Top), QPoint(300, 300));
    // The panel must follow the module's new position, not just the engine's numbers.
    EXPECT_EQ(Panel(b)->Bounds().topLeft(), QPoint(160, 120));

    // An unselected module moves alone and empties the selection.
    Press(BodyPoint(c, QPoint(2, 2)));
    // No move is sent before this release, so the release point alone must decide the position:
    // from (302, 302) to (352, 302) is 50 to the right.
    Release(QPoint(352, 302));
    EXPECT_EQ(QPoint(c.Left, c.Top), QPoint(350, 300));
    EXPECT_TRUE(Engine().Selection().empty());
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(60, 100));
}

TEST_F(DesktopGuiTest, AModuleCannotBeDroppedAboveOrLeftOfTheDesktop) {
    TModule& a = Place("Process", "Pass Through", QPoint(50, 50));
    // Grabbed at (30, 5) inside the module, a release at (1, 1) would put its corner at (-29, -4).
    // Holding the pointer at (30, 5) makes that (0, 0).
    Press(BodyPoint(a, QPoint(30, 5)));
    Release(QPoint(1, 1)); // the pointer is held at 30, 5
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(0, 0));
}

TEST_F(DesktopGuiTest, ARightClickOnAModuleSelectsItAndOpensItsContextMenu) {
    TModule& a = Place("Process", "Scene", QPoint(20, 20));
    TModule& b = Place("Process", "Pass Through", QPoint(200, 20));
    b.SetLayer(0);
    // With a selected beforehand, the right click on b has to replace the selection, not add to
    // it.
    a.SetSelected(true);
    Click(BodyPoint(b, QPoint(4, b.Height - 4)), Qt::RightButton);
    EXPECT_EQ(Engine().ContextModule, &b);
    EXPECT_EQ(Engine().Selection(), std::vector<TModule*>{&b});
    QMenu* context = window->ContextMenu();
    EXPECT_TRUE(context->isVisible());
    EXPECT_FALSE(context->findChild<QAction*>("miContextExcludeModuleFromFadeTime")->isVisible());
    EXPECT_TRUE(context->findChild<QAction*>("menuItemContextSetLayer0")->isChecked());
    EXPECT_FALSE(context->findChild<QAction*>("menuItemContextSetLayer1")->isChecked());
    context->hide();

    // The same menu object serves each module, so its items are read again after the second click
    // to see that they now describe a.
    a.ExcludeFromFadeTime = true;
    Click(BodyPoint(a, QPoint(4, a.Height - 4)), Qt::RightButton);
    QAction* exclude = context->findChild<QAction*>("miContextExcludeModuleFromFadeTime");
    EXPECT_TRUE(exclude->isVisible()); // a module that takes part in scenes
    EXPECT_TRUE(exclude->isChecked());
    // Layer 2 is not among the shown layers here, so moving the module there hides it at once.
    context->findChild<QAction*>("menuItemContextSetLayer2")->trigger();
    EXPECT_EQ(a.Layer(), 2);
    EXPECT_FALSE(a.IsVisible());
    EXPECT_EQ(view->ModuleAt(BodyPoint(a)), nullptr); // a hidden module takes no clicks
    context->hide();
}

TEST_F(DesktopGuiTest, PressesOnTheSmallPartsDoWhatThePartIsFor) {
    TModule& a = Place("Process", "Scene", QPoint(20, 20));
    const fw::TModuleLayout& layout = a.Layout();
    // Two pixels inside the marker's corner, taken from the layout so that the point follows the
    // marker if it moves.
    QPoint marker = BodyPoint(a, QPoint(layout.MarkerLeft + 2, layout.MarkerTop + 2));
    Click(marker);
    EXPECT_TRUE(a.IsUsedForScene());
    EXPECT_FALSE(view->Dragging());
    Click(marker, Qt::RightButton); // any button
    EXPECT_FALSE(a.IsUsedForScene());

    // The settings button opens the details window and never starts a drag.
    TModule& b = Place("Process", "Settings", QPoint(200, 20));
    QPoint button = BodyPoint(b, QPoint(b.Layout().SettingsLeft + 5, 3));
    Press(button);
    EXPECT_FALSE(view->Dragging());
    // A move with the button still held would shift the module if the press had begun a drag; its
    // position is checked after the release.
    QTest::mouseMove(Canvas(), button + QPoint(40, 40));
    Release(button);
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(200, 20));
    ASSERT_EQ(window->SettingsWindows().size(), 1u);
    EXPECT_EQ(window->SettingsWindows()[0]->Module(), &b);
    EXPECT_TRUE(window->SettingsWindows()[0]->isVisible());

    // The layer label counts as the module: a press there drags it.
    settings->ShowLayer[4] = true;
    b.SetLayer(4);
    Press(BodyPoint(b, QPoint(3, 3)));
    EXPECT_TRUE(view->Dragging());
    Release(QPoint(240, 60));
    // Grabbed at (3, 3) and released at (240, 60), the corner lands at (237, 57).
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(237, 57));
}

TEST_F(DesktopGuiTest, ATitleClickRenamesAndLeavesNoDragBehind) {
    TModule& a = Place("Process", "Pass Through", QPoint(20, 20));
    // Queued before the click because the rename dialog is modal: the click does not return until
    // the dialog closes. The timer fires inside the dialog's own event loop, fills in the title
    // and confirms it with Return.
    QTimer::singleShot(0, [] {
        auto* edit = QApplication::activeModalWidget()->findChild<QLineEdit*>();
        edit->setText("Front");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    Click(TitlePoint(a));
    EXPECT_EQ(a.GetTitle(), "Front");
    EXPECT_FALSE(view->Dragging());
    // A later click elsewhere moves nothing.
    Click(QPoint(300, 300));
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(20, 20));
}

TEST_F(DesktopGuiTest, ARightReleaseDuringABandEndsItWithoutSelecting) {
    TModule& a = Place("Process", "Pass Through", QPoint(20, 20));
    // The band from (5, 5) to (200, 200) covers a, so a would be selected if the right button did
    // not cancel it.
    Press(QPoint(5, 5));
    QTest::mouseMove(Canvas(), QPoint(200, 200));
    Click(QPoint(200, 200), Qt::RightButton);
    EXPECT_FALSE(view->Dragging());
    // The left button is still down after the band has ended; its late release must not select
    // anything.
    Release(QPoint(200, 200));
    EXPECT_FALSE(a.IsSelected());
    EXPECT_FALSE(window->PopupMenu()->isVisible());
}

// What the pin frames paint bit by bit must be what a whole new paint shows: after scrolling,
// and where a panel in front covers part of a pin.
TEST_F(DesktopGuiTest, PinFramesShowWhatAWholePaintShows) {
    // Twelve sources 90 apart reach past y = 1000, far more than a window 400 high can show, so
    // there is something to scroll.
    window->resize(500, 400);
    std::vector<TModule*> sources;
    for (int row = 0; row < 12; ++row) sources.push_back(&Place("Input", "Test Source", QPoint(20, 20 + row * 90)));
    TModule& front = Place("Process", "Pass Through", QPoint(70, 15)); // over the first source's pins
    TModule& hidden = *sources.front();
    QScrollArea* area = view;
    // Gives each output of the sources the same level, then waits long enough for a timed frame to
    // paint the change.
    auto frame = [&](uint16_t level) {
        for (TModule* m : sources)
            for (int k = 1; k <= m->OutputCount(); ++k) m->Output(k).SetLevel(level);
        QTest::qWait(60); // the next frame
        flush();
    };
    auto screen = [&] { return area->viewport()->grab().toImage(); };
    // The reference picture: LinksChanged forces a complete repaint, which the picture built up by
    // pin frames must equal pixel for pixel.
    auto whole = [&] {
        view->LinksChanged(); // everything anew
        flush();
        return screen();
    };
    frame(2000);
    EXPECT_EQ(screen(), whole());
    area->verticalScrollBar()->setValue(130);
    flush();
    // A high level followed by a low one while scrolled: pins must both brighten and dim at their
    // shifted positions.
    frame(4000);
    frame(100);
    EXPECT_EQ(screen(), whole());
    area->verticalScrollBar()->setValue(0);
    flush();
    frame(3000);
    // Kept in a variable because the pixel check below needs the picture taken before the full
    // repaint.
    QImage shown = screen();
    EXPECT_EQ(shown, whole());
    // The covered pin did not come through the panel in front of it.
    QPoint covered = view->PinBounds(hidden.Output(3)).center();
    // Guards the pixel check: if the layout changed and the pin were no longer under the front
    // panel, the check would prove nothing.
    ASSERT_TRUE(QRect(front.Left, front.Top, front.Width, front.Height).contains(covered));
    // Pins are in desktop coordinates and the picture in viewport coordinates, so the vertical
    // scroll offset is taken off.
    EXPECT_NE(shown.pixelColor(covered - QPoint(0, area->verticalScrollBar()->value())), QColor(0, 255, 0));
}

TEST_F(DesktopGuiTest, ShowLayerBringsAHiddenLayerBack) {
    EXPECT_TRUE(window->findChild<QAction*>("miShowLayer0")->isChecked()); // as loaded
    EXPECT_FALSE(window->findChild<QAction*>("menuItemShowLayer3")->isChecked());
    TModule& m = Place("Process", "Pass Through", QPoint(20, 20));
    m.SetLayer(3);
    EXPECT_EQ(view->ModuleAt(BodyPoint(m)), nullptr);
    window->findChild<QAction*>("menuItemShowLayer3")->trigger();
    EXPECT_TRUE(settings->ShowLayer[3]);
    EXPECT_TRUE(m.IsVisible());
    EXPECT_EQ(view->ModuleAt(BodyPoint(m)), &m);
    // The item toggles, so a second trigger hides the layer and its module again.
    window->findChild<QAction*>("menuItemShowLayer3")->trigger();
    EXPECT_FALSE(m.IsVisible());
}

TEST_F(DesktopGuiTest, PauseStopsTheClockAndResumeStartsIt) {
    QAction* pause = window->findChild<QAction*>("miPause");
    EXPECT_TRUE(window->Clock().Paused()); // paused by the fixture
    // The item is a toggle and the clock starts out paused, so the first trigger resumes and the
    // second pauses.
    pause->trigger();
    EXPECT_FALSE(window->Clock().Paused());
    EXPECT_TRUE(window->Clock().Running());
    EXPECT_FALSE(pause->isChecked());
    pause->trigger();
    EXPECT_TRUE(pause->isChecked());
    EXPECT_FALSE(window->Clock().Running());
}

TEST_F(DesktopGuiTest, TheTraceWindowReportsEachPass) {
    window->menuItemTraceClick(); // the item itself is hidden
    ASSERT_NE(window->Trace(), nullptr);
    Place("Input", "Test Source", QPoint(20, 20));
    Engine().Process();
    EXPECT_TRUE(window->StatusPanels()->PanelText(0).startsWith("processing time = "));
    // The same call opens and closes the window; closing must also clear the processing time from
    // the status bar.
    window->menuItemTraceClick(); // the item itself is hidden
    EXPECT_EQ(window->Trace(), nullptr);
    EXPECT_EQ(window->StatusPanels()->PanelText(0), "");
}

TEST_F(DesktopGuiTest, KeysReachModulesUnlessTypedIntoAnEditField) {
    // Opens the module's own library so that the test can read the calls it logs through its
    // exported functions.
    auto library = fw::DynamicLibrary::Open(FW_TEST_PROGRAM_DIR "/module/in_testkeys.dll");
    ASSERT_NE(library, nullptr);
    auto log = library->Function<int (*)(char*, int)>("fwtest_log");
    library->Function<void (*)()>("fwtest_reset")();
    Place("Input", "Keys", QPoint(20, 20));
    auto text = [&] {
        std::string s(4096, '\0');
        // The log function returns how many characters it wrote, and the buffer is cut to that
        // length.
        s.resize(static_cast<size_t>(log(s.data(), 4096)));
        return s;
    };
    Canvas()->setFocus();
    QTest::keyClick(Canvas(), Qt::Key_A);
    std::string calls = text();
    EXPECT_NE(calls.find("keyboard 65 1"), std::string::npos) << calls;    // press: repeat count 1
    // The value is 0xC0000001 as a signed 32-bit number: -2147483648 + 1073741824 + 1 =
    // -1073741823, the last 1 being the repeat count.
    EXPECT_NE(calls.find("keyboard 65 -1073741823"), std::string::npos) << calls; // release: bits 31 and 30
    // Clears the entries for A, so that a "keyboard" entry found below could come only from the
    // edit field.
    library->Function<void (*)()>("fwtest_reset")();
    // A child of the window on the stack: it is destroyed before the window and detaches itself,
    // so the window does not delete it again.
    QLineEdit edit(window.get());
    edit.show();
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(text().find("keyboard"), std::string::npos);
}

} // namespace
