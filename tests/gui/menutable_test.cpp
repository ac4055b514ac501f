// The main window's menus and tool bar item by item: caption, shortcut, visible, enabled and
// checked, unlocked and locked.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QWidgetAction>

#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "engine/core/settings.h"
#include "gui/app/formflarewave.h"

namespace {

// One expected menu item. A table row that leaves out visible gets true, so the hidden items are
// the ones that spell out false.
struct Row {
    const char* menu; // object name of the menu that holds the item
    const char* name;
    const char* caption;
    const char* shortcut; // portable text, "" for none
    bool visible = true;
};

// The captions include the & that marks the mnemonic, so a moved mnemonic fails the test as well
// as a changed word. Of the layer items, only 0 and 9 are listed.
const Row Rows[] = {
    {"miFile", "miNew", "&New", "Ctrl+N"},
    {"miFile", "miOpen", "&Open...", "Ctrl+O"},
    {"miFile", "miSave", "&Save", "Ctrl+S"},
    {"miFile", "miSaveAs", "Save &As...", ""},
    {"miFile", "menuItemOpenFromXML", "Open from &XML...", "", false},
    {"miFile", "menuItemSaveToXML", "Save to X&ML...", "", false},
    {"miFile", "miExit", "E&xit", ""},
    {"miEdit", "miCut", "Cu&t", "Ctrl+X"},
    {"miEdit", "miCopy", "&Copy", "Ctrl+C"},
    {"miEdit", "miPaste", "&Paste", "Ctrl+V"},
    {"miEdit", "miPasteArray", "Paste &array", "Ctrl+Alt+V"},
    {"miEdit", "miDelete", "&Delete", "Del"},
    {"miEdit", "miBringToFront", "Bring to &front", ""},
    {"miEdit", "miSendToBack", "Send to &back", ""},
    {"miEdit", "menuItemSetLayer0", "&0 (default)", ""},
    {"miEdit", "menuItemSetLayer9", "&9", ""},
    {"miEdit", "miSelectAll", "Se&lect All", "Ctrl+A"},
    {"miView", "miProgramManager", "&Program Manager", "F5"},
    {"miView", "miSceneManager", "S&cene Manager", "F6"},
    {"miView", "miDmxMonitor", "DMX &Monitor", ""},
    {"miView", "miToolBar", "&Tool Bar", ""},
    {"miView", "miStatusBar", "&Status Bar", ""},
    {"miView", "miPaintUnpoweredLines", "&Connections", "F7"},
    {"miView", "miPaintHighlightedLines", "&Highlight Connections", ""},
    {"miView", "miVisualiseDataFlow", "Data &Flow", "F9"},
    {"miView", "miVisualiseShades", "Shade &Data Flow", ""},
    {"miView", "miDisplayValues512", "Values 0 - &512 (original)", ""},
    {"miView", "miDisplayValues256", "Values 0 - &255 (DMX)", ""},
    {"miView", "miDisplayValues128", "Values 0 - &127 (MIDI)", ""},
    {"miView", "miDisplayValues100", "Values 0 - 1&00 (%)", ""},
    {"miLayer", "miShowLayer0", "Show Layer &0", ""},
    {"miLayer", "menuItemShowLayer9", "Show Layer &9", ""},
    {"miTools", "miConfiguration", "&Configuration", ""},
    {"miTools", "miAlwaysFinishFades", "Always Finish &Fades", ""},
    {"miTools", "miPause", "&Pause", "F10"},
    {"miTools", "miLock", "&Lock", "F12"},
    {"miHelp", "miContents", "&Contents", "F1", false},
    {"miHelp", "miAbout", "&About...", ""},
    {"miHelp", "menuItemStresstestCursorpad", "Stress Test inCursorpad", "", false},
    {"miHelp", "menuItemTrace", "Show Trace", "", false},
};

// There is no SetUp here: each test calls Start itself, which leaves room to change the settings
// before the window reads them.
class MenuTableTest : public ::testing::Test {
public: // the cases of a table call back into the fixture
    // Makes the window and its forms but neither starts nor shows it. The window works on the
    // fixture's settings object, so later changes on either side are seen by the other.
    void Start() {
        window = std::make_unique<TformFlarewave>(*settings, FW_TEST_PROGRAM_DIR "/", nullptr);
        window->CreateForms();
    }
    // Gives null for an unknown name. The table test asserts on that before it uses the item.
    QAction* Item(const char* name) const { return window->findChild<QAction*>(name); }
    QMenu* Menu(const char* name) const { return window->menuBar()->findChild<QMenu*>(name); }
    // Asks the menu's action, whose visible flag holds even though the window itself is not shown
    // in these tests.
    bool Shown(const char* menu) const { return Menu(menu)->menuAction()->isVisible(); }
    // Collects all checked scales instead of stopping at the first, so two checked at once would
    // show up; the result is empty when no scale is chosen.
    std::vector<const char*> CheckedScales() const {
        std::vector<const char*> checked;
        for (const char* name : {"miDisplayValues512", "miDisplayValues256", "miDisplayValues128", "miDisplayValues100"})
            if (Item(name)->isChecked()) checked.push_back(name);
        return checked;
    }

    // Declared before the window so that it is destroyed after it, since the window refers to
    // these settings.
    std::unique_ptr<fw::TFlarewaveSettings> settings =
        std::make_unique<fw::TFlarewaveSettings>(fw::TFlarewaveSettings::NoRegistry{});
    std::unique_ptr<TformFlarewave> window;
};

TEST_F(MenuTableTest, EveryItemHasItsCaptionShortcutAndVisibility) {
    Start();
    for (const Row& row : Rows) {
        SCOPED_TRACE(row.name);
        QAction* item = Item(row.name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), row.caption);
        // The portable form reads "Ctrl+N" on each platform, whatever the native notation is, and
        // an item without a shortcut gives "".
        EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), row.shortcut);
        EXPECT_EQ(item->isVisible(), row.visible);
        // In the menu the table names, directly or in its Set Layer submenu.
        QMenu* menu = Menu(row.menu);
        ASSERT_NE(menu, nullptr);
        bool inside = menu->actions().contains(item);
        // Goes one level down: menuItemSetLayer9, for example, is found through a submenu of
        // miEdit. An item nested deeper would count as not inside.
        for (QAction* sub : menu->actions())
            if (sub->menu() && sub->menu()->actions().contains(item)) inside = true;
        EXPECT_TRUE(inside) << "not in " << row.menu;
    }
    // These scene commands are looked up in the window as a whole and are not tied to a menu.
    for (const char* name : {"miSceneNew", "miSceneStore", "miSceneRecall"}) EXPECT_NE(Item(name), nullptr) << name;
    EXPECT_EQ(Item("miSceneStore")->shortcut(), QKeySequence(Qt::Key_F3));
}

TEST_F(MenuTableTest, TogglesMatchTheLoadedSettings) {
    struct Case {
        // A case has two halves around Start: set changes the fresh settings before the window
        // exists, and check looks at the finished window. The fixture is passed in because the
        // lambdas capture nothing.
        const char* what;
        std::function<void(fw::TFlarewaveSettings&)> set;
        std::function<void(MenuTableTest&)> check;
    };
    const Case cases[] = {
        {"defaults", [](fw::TFlarewaveSettings&) {},
         [](MenuTableTest& t) {
             EXPECT_TRUE(t.Item("miVisualiseDataFlow")->isChecked());
             EXPECT_TRUE(t.Item("miVisualiseShades")->isEnabled());
             EXPECT_FALSE(t.Item("miVisualiseShades")->isChecked());
             // With default settings exactly one scale is checked, the one for 512.
             EXPECT_EQ(t.CheckedScales(), std::vector<const char*>{"miDisplayValues512"});
             EXPECT_TRUE(t.Item("miPaintUnpoweredLines")->isChecked());
             EXPECT_TRUE(t.Item("miPaintHighlightedLines")->isChecked());
             EXPECT_FALSE(t.Item("miToolBar")->isChecked());
             EXPECT_FALSE(t.Item("miLock")->isChecked());
         }},
        {"data flow off: shades and scales disabled",
         [](fw::TFlarewaveSettings& s) { s.VisualiseDataFlow = false; },
         [](MenuTableTest& t) {
             EXPECT_FALSE(t.Item("miVisualiseDataFlow")->isChecked());
             // Shades depend on the data flow: the item is greyed out, not hidden, while the flow
             // is off.
             EXPECT_FALSE(t.Item("miVisualiseShades")->isEnabled());
             for (const char* name : {"miDisplayValues512", "miDisplayValues256", "miDisplayValues128", "miDisplayValues100"})
                 EXPECT_FALSE(t.Item(name)->isEnabled()) << name;
         }},
        {"the DMX scale", [](fw::TFlarewaveSettings& s) { s.DisplayValues = 256; },
         [](MenuTableTest& t) { EXPECT_EQ(t.CheckedScales(), std::vector<const char*>{"miDisplayValues256"}); }},
        {"no scale for an unknown number", [](fw::TFlarewaveSettings& s) { s.DisplayValues = 7; },
         [](MenuTableTest& t) {
             EXPECT_TRUE(t.CheckedScales().empty());
             // The unknown 7 is kept as it is; creating the window does not replace it with a
             // listed scale.
             EXPECT_EQ(t.settings->DisplayValues, 7);
         }},
        {"tool bar, lines off, locked",
         [](fw::TFlarewaveSettings& s) {
             s.ToolBar = true;
             s.PaintUnpoweredLines = false;
             s.Lock = true;
         },
         [](MenuTableTest& t) {
             EXPECT_TRUE(t.Item("miToolBar")->isChecked());
             // isHidden asks about the bar's own state. isVisible would be false here in any case,
             // because the window around it is not shown.
             EXPECT_FALSE(t.window->findChild<QToolBar*>("toolBar")->isHidden());
             EXPECT_FALSE(t.Item("miPaintUnpoweredLines")->isChecked());
             EXPECT_TRUE(t.Item("miLock")->isChecked());
             EXPECT_FALSE(t.Shown("miEdit"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case, so nothing set by an earlier one, such as the lock,
        // carries over.
        settings = std::make_unique<fw::TFlarewaveSettings>(fw::TFlarewaveSettings::NoRegistry{});
        c.set(*settings);
        // The tuple holds copies taken after set and before Start, so a toggle that changed its
        // setting during creation would make the later comparison fail.
        auto loaded = std::tuple(settings->DisplayValues, settings->Lock, settings->ToolBar, settings->VisualiseDataFlow,
                                 settings->PaintUnpoweredLines);
        Start();
        c.check(*this);
        // Run twice at creation, every toggle leaves its setting as it was loaded.
        EXPECT_EQ(std::tuple(settings->DisplayValues, settings->Lock, settings->ToolBar, settings->VisualiseDataFlow,
                             settings->PaintUnpoweredLines),
                  loaded);
        // The window goes before the next round replaces the settings it refers to.
        window.reset();
    }
}

TEST_F(MenuTableTest, AScaleChosenTwiceShowsNoNumbers) {
    Start();
    // A click on another scale switches to it: the default 512 gives way to 256. The same click
    // again turns the numbers off and stores 0, and from there a click on 100 is an ordinary
    // choice.
    window->DisplayValuesClick(256);
    EXPECT_EQ(CheckedScales(), std::vector<const char*>{"miDisplayValues256"});
    window->DisplayValuesClick(256);
    EXPECT_TRUE(CheckedScales().empty());
    EXPECT_EQ(settings->DisplayValues, 0);
    window->DisplayValuesClick(100);
    EXPECT_EQ(settings->DisplayValues, 100);
}

TEST_F(MenuTableTest, LockHidesTheEditingMenusAndF12TakesItBack) {
    Start();
    // The menus that the lock takes away. File, View, Tools and Help stay, and Tools holds the
    // Lock item that undoes it.
    const char* editing[] = {"miEdit", "miLayer", "miInput", "miProcess", "miOutput", "miComponents", "miDLOP", "miLUA"};
    for (const char* menu : editing) EXPECT_TRUE(Shown(menu)) << menu;
    Item("miLock")->trigger();
    EXPECT_TRUE(settings->Lock);
    for (const char* menu : editing) EXPECT_FALSE(Shown(menu)) << menu;
    for (const char* menu : {"miFile", "miView", "miTools", "miHelp"}) EXPECT_TRUE(Shown(menu)) << menu;
    // With this context F12 works whichever of the application's windows is active, not just the
    // main one.
    EXPECT_EQ(Item("miLock")->shortcutContext(), Qt::ApplicationShortcut);
    // Turned on so that the false below can come only from the lock; after unlocking, the same
    // setting gives true.
    settings->ShowTooltips = true;
    EXPECT_FALSE(window->ShowTooltips()); // no hints while locked
    Item("miLock")->trigger();
    EXPECT_FALSE(settings->Lock);
    EXPECT_TRUE(window->ShowTooltips());
    for (const char* menu : editing) EXPECT_TRUE(Shown(menu)) << menu;
}

TEST_F(MenuTableTest, TheToolBarHasItsButtonsAndHidesFourOfThem) {
    Start();
    auto* bar = window->findChild<QToolBar*>("toolBar");
    ASSERT_NE(bar, nullptr);
    QStringList shown, hidden;
    for (QAction* button : bar->actions()) {
        // Separators have no text of their own, so a bar stands for them and the grouping is
        // compared along with the buttons.
        if (button->isSeparator()) {
            shown << "|";
            continue;
        }
        // A control that is a widget (the master's) goes by its name.
        QWidget* control = qobject_cast<QWidgetAction*>(button) ? bar->widgetForAction(button) : nullptr;
        (button->isVisible() ? shown : hidden) << (control ? control->objectName() : button->toolTip());
    }
    // Plain buttons appear by their tooltips, the three master controls by their object names, all
    // in tool bar order.
    EXPECT_EQ(shown, (QStringList{"New", "Open", "Save", "|", "Delete", "|", "labelMasterCaption", "sliderMaster",
                                  "labelMasterValue", "Blackout: every output sends 0 (Ctrl+B)"}));
    EXPECT_EQ(hidden, (QStringList{"Cut", "Copy", "Paste", "Paste Array"}));
    EXPECT_EQ(bar->iconSize(), QSize(24, 24));
    EXPECT_TRUE(bar->isHidden()); // until the ToolBar setting shows it
    // The menu item changes the setting and the bar together, so both are checked after one
    // trigger.
    Item("miToolBar")->trigger();
    EXPECT_TRUE(settings->ToolBar);
    EXPECT_FALSE(bar->isHidden());
}

} // namespace

namespace {

TEST_F(MenuTableTest, WindowSettingsFollowTheirSettings) {
    Start();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    settings->AlwaysOnTop = true;
    // Changing the setting alone does not touch the window; the flag follows when the settings are
    // applied, in both directions.
    window->ApplyWindowSettings();
    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    settings->AlwaysOnTop = false;
    window->ApplyWindowSettings();
    EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Needs no apply step, because ShowTooltips reads the setting when it is asked. The window is
    // unlocked here, so the false comes from the setting and not from the lock.
    settings->ShowTooltips = false;
    EXPECT_FALSE(window->ShowTooltips());
}

} // namespace
