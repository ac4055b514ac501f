// The desktop with the mouse: placing modules, linking pins, selecting and moving.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <memory>

#include <QLineEdit>

#include "window_fixture.h"

#include "engine/app/settings.h"
#include "platform/dynlib.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formflarewave.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/desktopview.h"
#include "gui/desktop/modulepanel.h"
#include "gui/desktop/pinwidget.h"

namespace {

using fw::TModule;

QAction* Item(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions())
        if (action->text() == caption) return action;
    return nullptr;
}

class DesktopGuiTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        view = window->Desktop();
    }

    // Places a module of the Test group from the popup at a desktop point.
    TModule& Place(const QString& category, const QString& caption, QPoint at) {
        view->OpenPopup(at);
        window->PopupMenu()->hide();
        QList<QAction*> popup = window->PopupMenu()->actions();
        int section = category == "Input" ? 0 : category == "Process" ? 2 : 4;
        Item(popup[section]->menu(), caption)->trigger();
        flush();
        return *Engine().Modules().back();
    }
    TModulePanel* Panel(TModule& m) const { return view->PanelOf(m); }
    TPinWidget* PinWidget(fw::TConnector& pin) const { return view->PinWidgetOf(pin); }
    QWidget* Canvas() const { return view->Canvas(); }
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
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), QRect(120, 80, m.Width, m.Height));
    EXPECT_EQ(panel->Pins().size(), 3u);
    EXPECT_EQ(panel->Title()->text(), QString::fromStdString(m.Name()));
}

TEST_F(DesktopGuiTest, AMainMenuModuleFollowsTheMouseUntilDropped) {
    QMenu* input = window->menuBar()->findChild<QMenu*>("miInput");
    Item(Item(input, "Test")->menu(), "Test Source")->trigger();
    TModule& m = *Engine().Modules().back();
    EXPECT_FALSE(m.IsVisible()); // hidden while it is carried
    EXPECT_TRUE(view->Dragging());
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(200, 150));
    EXPECT_TRUE(m.IsVisible());
    EXPECT_EQ(QPoint(m.Left, m.Top), QPoint(200, 150));
    EXPECT_FALSE(view->Dragging());
}

TEST_F(DesktopGuiTest, DraggingFromAnOutputToAnInputLinksThemAndARightClickUnlinks) {
    TModule& source = Place("Input", "Test Source", QPoint(20, 20));
    TModule& sink = Place("Output", "Sink", QPoint(40, 200));
    TPinWidget* out = PinWidget(source.Output(2));
    TPinWidget* in = PinWidget(sink.Input(1));
    ASSERT_TRUE(out && in);
    QTest::mousePress(out, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseRelease(in, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(source.Output(2).TargetModule(), &sink);
    EXPECT_EQ(sink.Input(1).Source(), &source.Output(2));

    // Hovering a linked pin highlights its link and fills the pin panels of the status bar.
    QTest::mouseMove(in, QPoint(5, 5));
    EXPECT_EQ(Engine().HighlightedOutput(), &source.Output(2));
    EXPECT_EQ(window->StatusPanels()->PanelText(2), "in 1");
    EXPECT_EQ(window->StatusPanels()->PanelText(3), "in 1");
    QTest::mouseMove(Panel(sink), QPoint(40, 40));
    EXPECT_EQ(Engine().HighlightedOutput(), nullptr);
    EXPECT_EQ(window->StatusPanels()->PanelText(2), "");

    QTest::mouseClick(in, Qt::RightButton, {}, QPoint(8, 8));
    EXPECT_FALSE(source.Output(2).IsLinked());
    EXPECT_FALSE(sink.Input(1).IsLinked());
}

TEST_F(DesktopGuiTest, DroppingAPinOnAPinOfItsOwnKindLinksNothing) {
    TModule& a = Place("Process", "Pass Through", QPoint(20, 20));
    TModule& b = Place("Process", "Pass Through", QPoint(200, 20));
    QTest::mousePress(PinWidget(a.Output(1)), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseRelease(PinWidget(b.Output(1)), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mousePress(PinWidget(a.Output(1)), Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseRelease(PinWidget(a.Input(1)), Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_FALSE(a.Output(1).IsLinked());
    EXPECT_FALSE(b.Output(1).IsLinked());
}

TEST_F(DesktopGuiTest, ABandSelectsTheModulesItOverlapsAndAGroupDragMovesThemTogether) {
    TModule& a = Place("Process", "Pass Through", QPoint(20, 20));
    TModule& b = Place("Process", "Pass Through", QPoint(120, 40));
    TModule& c = Place("Process", "Pass Through", QPoint(300, 300));
    // Drawn up and to the left, from below b to above a.
    QTest::mousePress(Canvas(), Qt::LeftButton, {}, QPoint(130, 60));
    QTest::mouseMove(Canvas(), QPoint(70, 30));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(25, 25));
    EXPECT_TRUE(a.IsSelected());
    EXPECT_TRUE(b.IsSelected());
    EXPECT_FALSE(c.IsSelected());
    EXPECT_TRUE(Panel(a)->frameShadow() == QFrame::Sunken);

    QTest::mousePress(Panel(a), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(Canvas(), QPoint(65, 105));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(65, 105));
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(60, 100));
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(160, 120));
    EXPECT_EQ(QPoint(c.Left, c.Top), QPoint(300, 300));
    EXPECT_EQ(Panel(b)->pos(), QPoint(160, 120));

    // An unselected module moves alone and empties the selection.
    QTest::mousePress(Panel(c), Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(352, 302));
    EXPECT_EQ(QPoint(c.Left, c.Top), QPoint(350, 300));
    EXPECT_TRUE(Engine().Selection().empty());
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(60, 100));
}

TEST_F(DesktopGuiTest, AModuleCannotBeDroppedAboveOrLeftOfTheDesktop) {
    TModule& a = Place("Process", "Pass Through", QPoint(50, 50));
    QTest::mousePress(Panel(a), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(Canvas(), Qt::LeftButton, {}, QPoint(1, 1)); // the pointer is held at 10, 10
    EXPECT_EQ(QPoint(a.Left, a.Top), QPoint(0, 0));
}

TEST_F(DesktopGuiTest, ARightClickOnAModuleSelectsItAndOpensItsContextMenu) {
    TModule& a = Place("Process", "Scene", QPoint(20, 20));
    TModule& b = Place("Process", "Pass Through", QPoint(200, 20));
    b.SetLayer(0);
    a.SetSelected(true);
    QTest::mouseClick(Panel(b), Qt::RightButton, {}, QPoint(20, 30));
    EXPECT_EQ(Engine().ContextModule, &b);
    EXPECT_EQ(Engine().Selection(), std::vector<TModule*>{&b});
    QMenu* context = window->ContextMenu();
    EXPECT_TRUE(context->isVisible());
    EXPECT_FALSE(context->findChild<QAction*>("miContextExcludeModuleFromFadeTime")->isVisible());
    EXPECT_TRUE(context->findChild<QAction*>("menuItemContextSetLayer0")->isChecked());
    EXPECT_FALSE(context->findChild<QAction*>("menuItemContextSetLayer1")->isChecked());
    context->hide();

    a.ExcludeFromFadeTime = true;
    QTest::mouseClick(Panel(a), Qt::RightButton, {}, QPoint(20, 30));
    QAction* exclude = context->findChild<QAction*>("miContextExcludeModuleFromFadeTime");
    EXPECT_TRUE(exclude->isVisible()); // a module that takes part in scenes
    EXPECT_TRUE(exclude->isChecked());
    context->findChild<QAction*>("menuItemContextSetLayer2")->trigger();
    EXPECT_EQ(a.Layer(), 2);
    EXPECT_FALSE(Panel(a)->isVisible());
    context->hide();
}

TEST_F(DesktopGuiTest, TheSceneMarkerAndTheLayerLabelShowTheModuleState) {
    TModule& a = Place("Process", "Scene", QPoint(20, 20));
    QLabel* marker = Panel(a)->findChild<QLabel*>("sceneMarker");
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->pixmap().size(), QSize(5, 5));
    QTest::mousePress(static_cast<QWidget*>(marker), Qt::LeftButton);
    EXPECT_TRUE(a.IsUsedForScene());
    TModule& b = Place("Process", "Settings", QPoint(200, 20));
    EXPECT_EQ(Panel(b)->findChild<QLabel*>("sceneMarker"), nullptr);
    QLabel* settingsButton = Panel(b)->findChild<QLabel*>("settingsButton");
    ASSERT_NE(settingsButton, nullptr);
    EXPECT_EQ(settingsButton->pixmap().size(), QSize(10, 5));
    settings->ShowLayer[4] = true;
    b.SetLayer(4);
    EXPECT_EQ(Panel(b)->findChild<QLabel*>("layerLabel")->text(), "4");
}

TEST_F(DesktopGuiTest, ShowLayerBringsAHiddenLayerBack) {
    EXPECT_TRUE(window->findChild<QAction*>("miShowLayer0")->isChecked()); // as loaded
    EXPECT_FALSE(window->findChild<QAction*>("menuItemShowLayer3")->isChecked());
    TModule& m = Place("Process", "Pass Through", QPoint(20, 20));
    m.SetLayer(3);
    EXPECT_FALSE(Panel(m)->isVisible());
    window->findChild<QAction*>("menuItemShowLayer3")->trigger();
    EXPECT_TRUE(settings->ShowLayer[3]);
    EXPECT_TRUE(m.IsVisible());
    EXPECT_TRUE(Panel(m)->isVisible());
    window->findChild<QAction*>("menuItemShowLayer3")->trigger();
    EXPECT_FALSE(m.IsVisible());
}

TEST_F(DesktopGuiTest, PauseStopsTheClockAndResumeStartsIt) {
    QAction* pause = window->findChild<QAction*>("miPause");
    EXPECT_TRUE(window->Clock().Paused()); // paused by the fixture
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
    window->menuItemTraceClick(); // the item itself is hidden
    EXPECT_EQ(window->Trace(), nullptr);
    EXPECT_EQ(window->StatusPanels()->PanelText(0), "");
}

TEST_F(DesktopGuiTest, KeysReachModulesUnlessTypedIntoAnEditField) {
    auto library = fw::DynamicLibrary::Open(FW_TEST_PROGRAM_DIR "/module/in_testkeys.dll");
    ASSERT_NE(library, nullptr);
    auto log = library->Function<int (*)(char*, int)>("fwtest_log");
    library->Function<void (*)()>("fwtest_reset")();
    Place("Input", "Keys", QPoint(20, 20));
    auto text = [&] {
        std::string s(4096, '\0');
        s.resize(static_cast<size_t>(log(s.data(), 4096)));
        return s;
    };
    Canvas()->setFocus();
    QTest::keyClick(Canvas(), Qt::Key_A);
    std::string calls = text();
    EXPECT_NE(calls.find("keyboard 65 1"), std::string::npos) << calls;    // press: repeat count 1
    EXPECT_NE(calls.find("keyboard 65 -1073741823"), std::string::npos) << calls; // release: bits 31 and 30
    library->Function<void (*)()>("fwtest_reset")();
    QLineEdit edit(window.get());
    edit.show();
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(text().find("keyboard"), std::string::npos);
}

} // namespace
