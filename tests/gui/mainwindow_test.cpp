// The main window built from the test program folder: menus, popup sections, errors.

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>

#include <memory>

#include "engine/core/settings.h"
#include "gui/app/formflarewave.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/desktopview.h"
#include "window_fixture.h"
#include "window_fixture.h"
#include "gui/scenes/formprogrammanager.h"
#include "gui/scenes/formscenemanager.h"
#include "gui/scenes/scenequestions.h"

namespace {

// Builds the main window from a program folder and compares its menus with the extensions found
// there. Texts turns a menu into a list in which separators appear by object name, so one
// comparison covers entries, order and section ends. Submenu and TopMenu find the menus to
// compare. Most tests use the fixture's window, while the empty folder test builds its own. The
// remaining tests trigger actions or close windows and check that settings, status bar and menu
// items agree.
QStringList Texts(const QMenu* menu) {
    QStringList texts;
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? action->objectName() : action->text());
    return texts;
}

// Returns the first submenu with this caption and skips plain items, or null if there is none. It
// cannot tell the popup's sections apart, as all three are captioned "Test"; those are reached by
// index.
QMenu* Submenu(const QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions())
        if (action->menu() && action->text() == caption) return action->menu();
    return nullptr;
}

class MainWindowTest : public FormsTest {
protected:
    // Looks the menu up by object name, not by its visible caption, and gives null if the name is
    // unknown.
    QMenu* TopMenu(const char* name) { return window->menuBar()->findChild<QMenu*>(name); }
};

TEST_F(MainWindowTest, CategoryMenusHoldTheTestModulesByGroup) {
    QMenu* input = TopMenu("miInput");
    QMenu* process = TopMenu("miProcess");
    QMenu* output = TopMenu("miOutput");
    // Stops the test here if a menu is missing, since the lines below use all three pointers.
    ASSERT_TRUE(input && process && output);
    EXPECT_EQ(input->title(), "&Input");
    EXPECT_EQ(Texts(input), QStringList{"Test"});
    EXPECT_EQ(Texts(Submenu(input, "Test")), (QStringList{"Host", "Keys", "Test Source"}));
    EXPECT_EQ(Texts(Submenu(process, "Test")), (QStringList{"Pass Through", "Scene", "Settings"}));
    EXPECT_EQ(Texts(Submenu(output, "Test")), QStringList{"Sink"});
    // The opposite of the empty folder test, where the same menu entries are hidden.
    for (QMenu* menu : {input, process, output}) EXPECT_TRUE(menu->menuAction()->isVisible());
}

TEST_F(MainWindowTest, FileMenusListComponentsDlopsAndLuaPlugins) {
    EXPECT_EQ(Texts(TopMenu("miDLOP")), QStringList{"testdlop.dll"});
    EXPECT_EQ(Texts(TopMenu("miComponents")), QStringList{"test_component.fwc"});
    EXPECT_EQ(Texts(TopMenu("miLUA")), QStringList{"test_script.lua"});
    EXPECT_EQ(TopMenu("miLUA")->title(), "L&UA");
}

TEST_F(MainWindowTest, PopupHasOneSectionPerCategoryBetweenItsSeparators) {
    QMenu* popup = window->PopupMenu();
    // The positions matter beyond this test: the desktop tests pick the sections by the indexes 0,
    // 2 and 4.
    EXPECT_EQ(Texts(popup), (QStringList{"Test", "miInputEnd", "Test", "miProcessEnd", "Test", "miOutputEnd",
                                         "Components", "DLOP", "LUA"}));
    QList<QAction*> actions = popup->actions();
    EXPECT_EQ(Texts(actions[0]->menu()), (QStringList{"Host", "Keys", "Test Source"}));
    EXPECT_EQ(Texts(actions[2]->menu()), (QStringList{"Pass Through", "Scene", "Settings"}));
    EXPECT_EQ(Texts(actions[4]->menu()), QStringList{"Sink"});
    EXPECT_EQ(Texts(popup->findChild<QMenu*>("miPopupDLOP")), QStringList{"testdlop.dll"});
    for (const char* name : {"miPopupComponents", "miPopupDLOP", "miPopupLUA"})
        EXPECT_TRUE(popup->findChild<QMenu*>(name)->menuAction()->isVisible()) << name;
}

TEST_F(MainWindowTest, AnErrorGoesToTheStatusBarAndShowsIt) {
    // The click toggles the bar, so the setting is forced on first to make sure that the click
    // hides it.
    settings->StatusBar = true;
    window->miStatusBarClick(); // hide the bar: the error must bring it back
    ASSERT_FALSE(settings->StatusBar);
    // The menu lists just the one test file, so its entry is at index 0.
    QAction* dlop = TopMenu("miDLOP")->actions().at(0);
    dlop->trigger();
    dlop->trigger(); // one DLOP of a file per desktop: the second is refused
    EXPECT_TRUE(settings->StatusBar);
    EXPECT_FALSE(window->StatusPanels()->isHidden());
    // Panel 0 carries the message, which must name the refused file as well as start with the
    // error prefix.
    QString text = window->StatusPanels()->PanelText(0);
    EXPECT_TRUE(text.startsWith("Exception: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("testdlop.dll")) << text.toStdString();
}

// Uses no fixture because it needs a window on a folder without extensions. It checks that empty
// menus are hidden rather than removed.
TEST(MainWindowEmpty, EmptyProgramFolderHidesEveryExtensionMenu) {
    QString folder = QDir::tempPath() + "/fw-gui-empty/";
    // Succeeds as well when the folder is left from an earlier run.
    QDir().mkpath(folder);
    // Declared before the window, so it is destroyed after it. The settings are built without the
    // registry.
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    TformFlarewave window(settings, folder.toStdString(), nullptr);
    for (const char* name : {"miInput", "miProcess", "miOutput", "miComponents", "miDLOP", "miLUA"})
        EXPECT_FALSE(window.menuBar()->findChild<QMenu*>(name)->menuAction()->isVisible()) << name;
    QMenu* popup = window.PopupMenu();
    // Without modules the category sections vanish but their separators stay. The last three
    // entries are still listed because Texts ignores visibility; that they are hidden is checked
    // next.
    EXPECT_EQ(Texts(popup), (QStringList{"miInputEnd", "miProcessEnd", "miOutputEnd", "Components", "DLOP", "LUA"}));
    for (const char* name : {"miPopupComponents", "miPopupDLOP", "miPopupLUA"})
        EXPECT_FALSE(popup->findChild<QMenu*>(name)->menuAction()->isVisible()) << name;
}

} // namespace

namespace {

// Closing one manager is the user's choice and is remembered as off. Closing the program takes the
// managers with it, but must leave their settings on.
TEST_F(MainWindowTest, ClosingAManagerWindowSwitchesItOffButClosingTheProgramDoesNot) {
    settings->ProgramManager = true;
    settings->SceneManager = true;
    settings->SmallPortQuery = true; // no question about the driver
    // Start-up shows the manager windows whose settings are on, which is why they are set before
    // this call.
    window->StartUp({});
    ASSERT_TRUE(window->ProgramManager()->isVisible());
    window->ProgramManager()->close(); // as the window's close button does
    EXPECT_FALSE(settings->ProgramManager);
    EXPECT_FALSE(window->ProgramManager()->isVisible());
    // The menu item has to follow the window, or it would still show as checked for a closed one.
    EXPECT_FALSE(window->findChild<QAction*>("miProgramManager")->isChecked());

    window->show();
    CloseWithoutSaving(*window);
    EXPECT_TRUE(settings->SceneManager); // still shown at the next start
}

} // namespace
