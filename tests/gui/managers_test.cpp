// The scene and program manager windows over a real engine, the scene properties dialog and
// the dialogs that answer the managers' questions.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "../common/temp_folder.h"
#include "../engine/scripted_questions.h"
#include "engine/core/catalog.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/kinds/standard_host.h"
#include "engine/scenes/program_files.h"
#include "engine/scenes/programs.h"
#include "gui/scenes/fadeboxedit.h"
#include "gui/scenes/formprogrammanager.h"
#include "gui/scenes/formscenemanager.h"
#include "gui/scenes/formsceneproperties.h"
#include "gui/scenes/scenequestions.h"

// Readable failures of QString lists.
void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

// Runs action once the dialog's own event loop is running.
void WhenShown(const std::function<void()>& action) { QTimer::singleShot(0, action); }

// Gives null when no modal widget is open and also when the open one is of another class, so
// callers assert on the result before they touch the dialog.
template <typename Dialog> Dialog* Modal() { return qobject_cast<Dialog*>(QApplication::activeModalWidget()); }

// Notes the text of the message box that shows next and closes it with OK.
void TakeMessage(QString& text) {
    // Queued before the command that opens the box, because that command blocks until the box
    // closes. The string is filled from inside the box's loop, so it has to outlive the blocking
    // call.
    WhenShown([&text] {
        auto* box = Modal<QMessageBox>();
        ASSERT_TRUE(box);
        text = box->text();
        box->button(QMessageBox::Ok)->click();
    });
}


// The main window as the program manager sees it: a desktop saved under file.
struct SavedDesktop final : fw::IProgramHost {
    // The program files' names are derived from this path, so a test that changes it also changes
    // where the next program is written.
    std::string file;
    std::string CurrentFile() override { return file; }
    bool SaveCurrentDesktop() override { return false; }
};

// Binary mode keeps the \r\n of a program file, which a text-mode read would turn into \n on
// Windows. A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes the texts in list order, so one comparison checks the names, their number and their order.
QStringList Rows(const QListWidget* list) {
    QStringList rows;
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
}

// Wires one engine to both windows: settings and catalog go into the host, the host into the
// desktop, the desktop into the program manager, and that manager's scene manager serves the scene
// window. The tests then drive one side, a button or an engine call, and look at the other.
class ManagerWindowTest : public ::testing::Test {
protected:
    // Built once and shared by the whole suite, while each test gets its own settings, host,
    // desktop and managers.
    static void SetUpTestSuite() { catalog = new fw::TCatalog(FW_TEST_PROGRAM_DIR "/"); }
    static void TearDownTestSuite() {
        delete catalog;
        catalog = nullptr;
    }
    void SetUp() override {
        saved.file = dir / "show.fwd";
        programs.SetHost(&saved);
        programs.SetQuestions(&questions);
        // The host and the questions are in place before the first desktop is made. The windows
        // are bound last, so they open on a desktop that already holds one program named
        // "Program".
        programs.NewDesktop();
        sceneWindow.Bind(programs.Scenes());
        programWindow.Bind(programs);
    }
    void TearDown() override {
        // The windows let go while the managers are still alive, ahead of the destruction of the
        // members.
        sceneWindow.Unbind();
        programWindow.Unbind();
    }

    fw::TSceneManager& Scenes() { return programs.Scenes(); }
    // Looks in one window only, because both windows use the same object names for some buttons,
    // such as tbDelete and tbRename. An unknown name gives null.
    QToolButton* SceneButton(const char* name) { return sceneWindow.findChild<QToolButton*>(name); }
    QToolButton* ProgramButton(const char* name) { return programWindow.findChild<QToolButton*>(name); }
    // What the toolbar enables, by button name.
    static QStringList Enabled(const QWidget& window) {
        QStringList names;
        // The tb prefix limits the result to the toolbar's own buttons; a tool button belonging to
        // some other control in the window is passed over.
        for (auto* button : window.findChildren<QToolButton*>())
            if (button->objectName().startsWith("tb") && button->isEnabled()) names << button->objectName();
        // Sorting makes the result independent of the order in which the buttons were created, so
        // expected lists are written alphabetically.
        names.sort();
        return names;
    }
    // With three rows, what the toolbar enables for each selection (unselected without one, else
    // selected and the moves the row allows) and the row the list selects.
    template <class Manager>
    static void ExpectToolbarFollowsSelection(TManagerWindow<Manager>& window, Manager& manager,
                                              const QStringList& unselected, const QStringList& selected) {
        struct Case {
            int selected;
            QStringList enabled;
        };
        // Of three rows, row 0 can only go down, row 2 only up and row 1 both ways; -1 means that
        // nothing is selected.
        const Case cases[] = {
            {-1, unselected},
            {0, selected + QStringList{"tbMoveDown"}},
            {1, selected + QStringList{"tbMoveDown", "tbMoveUp"}},
            {2, selected + QStringList{"tbMoveUp"}},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.selected);
            // The selection is made in the engine, not in the list, so the checks below pass only
            // if the window follows its manager.
            manager.Select(c.selected);
            QStringList expected = c.enabled;
            // The moves were appended at the end, for example tbMoveDown after tbStore, while
            // Enabled returns sorted names.
            expected.sort();
            EXPECT_EQ(Enabled(window), expected);
            EXPECT_EQ(window.List()->currentRow(), c.selected);
            // A Qt list keeps its current row and its highlighted items separately, so both are
            // checked: none for -1, otherwise exactly one.
            EXPECT_EQ(window.List()->selectedItems().size(), c.selected < 0 ? 0 : 1);
        }
    }
    // The position is a row, not an id. Once program "1" has been moved to the top, position 0
    // gives the file of "1". The position must be within the list.
    std::string ProgramFile(int position) const {
        return fw::ProgramFileName(saved.file, programs.ProgramList()[static_cast<size_t>(position)]);
    }

    static fw::TCatalog* catalog;
    // The order of these members matters: each of the host, the desktop and the program manager is
    // constructed from the ones above it, and destruction runs the other way.
    fw::TFlarewaveSettings settings{fw::TFlarewaveSettings::NoRegistry{}};
    fw::TStandardHost host{settings, *catalog};
    fw::TDesktop desktop{host};
    fw::TProgramManager programs{desktop};
    SavedDesktop saved;
    fwtest::ScriptedQuestions questions;
    fwtest::TempFolder dir{"fw-managers-"};
    // Declared last, so the windows are destroyed before the managers they show and before the
    // temporary folder.
    TformSceneManager sceneWindow{nullptr};
    TformProgramManager programWindow{nullptr};
};

fw::TCatalog* ManagerWindowTest::catalog = nullptr;

TEST_F(ManagerWindowTest, SceneToolbarEnablesWhatTheSceneManagerAllows) {
    // With no manager bound there is nothing to ask, so even tbAdd is off, although a bound window
    // enables it without a selection.
    TformSceneManager unbound(nullptr);
    EXPECT_EQ(Enabled(unbound), QStringList{});
    EXPECT_FALSE(unbound.findChild<QCheckBox*>("checkBoxOverride")->isEnabled());

    for (int i = 0; i < 3; ++i) Scenes().Add();
    ExpectToolbarFollowsSelection(sceneWindow, Scenes(), {"tbAdd"},
                                  {"tbAdd", "tbDelete", "tbProperties", "tbRecall", "tbRename", "tbStore"});
    // Properties and Duplicate stay off the toolbar; the others fit in the window as it opens.
    sceneWindow.show();
    // isVisible is true only for a child of a window that is itself shown, hence the show before
    // this loop.
    QStringList shown;
    for (auto* button : sceneWindow.findChildren<QToolButton*>())
        if (button->isVisible()) shown << button->text();
    EXPECT_EQ(shown, (QStringList{"Add (F2)", "Recall (F4)", "Store (F3)", "Rename", "Delete", "Move up", "Move down"}));
}

TEST_F(ManagerWindowTest, SceneButtonsRunTheirCommandsAndTheListFollows) {
    sceneWindow.show();
    QSpinBox* fade = sceneWindow.FadeBox()->UpDown();
    // Add stores the time that stands in the box at that moment. The first scene gets 250 and the
    // second 40, which tells them apart later, as both are named "Scene".
    fade->setValue(250);
    SceneButton("tbAdd")->click();
    fade->setValue(40);
    SceneButton("tbAdd")->click();
    ASSERT_EQ(Rows(sceneWindow.List()), (QStringList{"Scene", "Scene"}));
    // A new scene becomes the selected one and the current one at once.
    EXPECT_EQ(sceneWindow.List()->currentRow(), 1);
    EXPECT_EQ(Scenes().CurrentScene(), 1);

    // Choosing a row selects in the engine; Recall takes the scene's fade time into the box.
    sceneWindow.List()->setCurrentRow(0);
    EXPECT_EQ(Scenes().Selected(), 0);
    SceneButton("tbRecall")->click();
    EXPECT_EQ(Scenes().CurrentScene(), 0);
    EXPECT_EQ(fade->value(), 250);

    // Store takes the box into the scene, the other way round.
    fade->setValue(900);
    SceneButton("tbStore")->click();
    // Only the selected scene takes the 900; the other keeps the 40 it was added with.
    EXPECT_EQ(Scenes().Scenes()[0].FadeTime, 900);
    EXPECT_EQ(Scenes().Scenes()[1].FadeTime, 40);

    // The answer is queued before the click, since the command asks for the name while the click
    // is still running.
    questions.texts = {"Intro"};
    SceneButton("tbRename")->click();
    SceneButton("tbMoveDown")->click();
    EXPECT_EQ(Rows(sceneWindow.List()), (QStringList{"Scene", "Intro"}));
    // The selection goes with the scene: "Intro" moved from row 0 to row 1 and is still the
    // selected one, so Move up can bring it straight back.
    EXPECT_EQ(sceneWindow.List()->currentRow(), 1);
    SceneButton("tbMoveUp")->click();
    EXPECT_EQ(Rows(sceneWindow.List()), (QStringList{"Intro", "Scene"}));

    // A double-click (its first click selects) recalls.
    QListWidget* list = sceneWindow.List();
    list->setCurrentRow(1);
    // Emitting the signal involves no mouse, so the row that the first click would have selected
    // is set by hand above.
    emit list->itemDoubleClicked(list->item(1));
    EXPECT_EQ(Scenes().CurrentScene(), 1);
    EXPECT_EQ(fade->value(), 40);

    SceneButton("tbDelete")->click();
    EXPECT_EQ(Rows(sceneWindow.List()), QStringList{"Intro"});
    // The deleted scene was the current one, so none is current now. None is selected either,
    // which leaves only tbAdd enabled.
    EXPECT_EQ(Scenes().CurrentScene(), -1);
    EXPECT_EQ(Enabled(sceneWindow), QStringList{"tbAdd"});

    // The main window's F2 / F4 reach the same commands.
    sceneWindow.tbAddClick();
    EXPECT_EQ(list->count(), 2);
    // Adding selected the new scene, so row 0 is chosen first to make the recall change the
    // current scene.
    Scenes().Select(0);
    sceneWindow.tbRecallClick();
    EXPECT_EQ(Scenes().CurrentScene(), 0);

    // A program load empties the list from the engine's side.
    programs.NewDesktop();
    EXPECT_EQ(list->count(), 0);
}

TEST_F(ManagerWindowTest, FadeBoxesAndTheirPopupsSetTheEnginesFadeTimes) {
    struct Case {
        const char* name;
        QWidget* window;
        // A reference to the engine's own box, so Value() read after the typing shows what the
        // keys did there.
        fw::TFadeBox& box;
        const char* applyItem;
    };
    const Case cases[] = {
        {"scenes", &sceneWindow, Scenes().Fade(), "miApplyToAllScenes"},
        {"programs", &programWindow, programs.Fade(), "miApplyToAllPrograms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.window->show();
        auto* edit = c.window->findChild<TFadeBoxEdit*>();
        QSpinBox* upDown = edit->UpDown();
        EXPECT_EQ(upDown->maximum(), 32767);
        // Selects the old number so that the typed digits replace it; otherwise they would be
        // inserted into it.
        QTest::keyClick(upDown, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(upDown, "12000");
        EXPECT_EQ(upDown->text(), "12000"); // no thousands separator
        // The engine has the value as soon as the digits are typed, with no Enter and no change of
        // focus.
        EXPECT_EQ(c.box.Value(), 12000);

        // The box's popup, not the edit's own menu (which would block in its loop: closed then).
        QTimer::singleShot(0, [] {
            if (QWidget* open = QApplication::activePopupWidget()) open->close();
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), upDown->mapToGlobal(QPoint(2, 2)));
        // Sent to the inner line edit, where a right-click on the number lands. sendEvent returns
        // once the event is handled, so the popup can be checked on the next lines.
        QApplication::sendEvent(upDown->findChild<QLineEdit*>("editFadeTime"), &menuEvent);
        QMenu* popup = c.window->findChild<QMenu*>("pmFadeTime");
        EXPECT_TRUE(popup->isVisible());
        popup->hide();
        // Lets the queued timer run now, while no popup is open, so that it cannot close the popup
        // of the next case.
        QCoreApplication::processEvents();
        EXPECT_EQ(popup->actions(), QList<QAction*>{c.window->findChild<QAction*>(c.applyItem)});
    }

    for (int i = 0; i < 2; ++i) Scenes().Add(); // with the box's 12000
    // Changes the box alone: both scenes keep their 12000 until the action applies the 300 to
    // them.
    sceneWindow.FadeBox()->UpDown()->setValue(300);
    sceneWindow.findChild<QAction*>("miApplyToAllScenes")->trigger();
    for (const fw::TScene& scene : Scenes().Scenes()) EXPECT_EQ(scene.FadeTime, 300);

    QAction* applyToPrograms = programWindow.findChild<QAction*>("miApplyToAllPrograms");
    EXPECT_FALSE(applyToPrograms->isEnabled()); // one program
    ProgramButton("tbNew")->click();
    ASSERT_TRUE(applyToPrograms->isEnabled());
    applyToPrograms->trigger();
    // Position 1 is the program just made. Its file holds the name and the fade time, here the
    // 12000 typed into the program window's box in the loop above.
    EXPECT_EQ(ReadFile(ProgramFile(1)), "Program|12000\r\n");
}

TEST_F(ManagerWindowTest, CheckBoxesSetTheEngineFlagsAndFollowThem) {
    struct Case {
        const char* name;
        QWidget* window;
        const char* checkBox;
        const char* caption;
        // Bound to the engine's field itself, so the loop reads and writes the live flag and not a
        // copy.
        bool& flag;
    };
    // The two switching captions differ in the noun and in the mnemonic: Alt+N in the scene
    // window, Alt+S in the program window.
    const Case cases[] = {
        {"scene override", &sceneWindow, "checkBoxOverride", "&Override", Scenes().Fade().Override},
        {"scene switching", &sceneWindow, "checkBoxNoAutoSwitch", "Do &not switch scenes automatically",
         Scenes().NoAutoSwitch},
        {"program override", &programWindow, "checkBoxOverride", "&Override", programs.Fade().Override},
        {"program switching", &programWindow, "checkBoxNoAutoSwitch", "Do not &switch programs automatically",
         programs.NoAutoSwitch},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* box = c.window->findChild<QCheckBox*>(c.checkBox);
        EXPECT_EQ(box->text(), c.caption);
        box->click();
        EXPECT_TRUE(c.flag);
        box->click();
        EXPECT_FALSE(c.flag);
        // Assigning a plain bool notifies nobody, so the box keeps its old state until the
        // selections below cause a redraw.
        c.flag = true;
        programs.Select(0); // any change redraws both windows from the engine
        Scenes().Select(-1);
        EXPECT_TRUE(box->isChecked());
        c.flag = false;
    }
    // With the scene manager's Override ticked, a recall leaves the box alone.
    Scenes().Fade().Set(10);
    // This scene stores the 10 set above, so a recall without Override would replace the 70 in the
    // box with 10.
    Scenes().Add();
    // A click toggles, so this relies on the box being unticked here; the loop set the flag back
    // to false and later changes redrew the box.
    sceneWindow.findChild<QCheckBox*>("checkBoxOverride")->click();
    sceneWindow.FadeBox()->UpDown()->setValue(70);
    SceneButton("tbRecall")->click();
    EXPECT_EQ(sceneWindow.FadeBox()->UpDown()->value(), 70);
}

TEST_F(ManagerWindowTest, HiddenPropertiesButtonEditsTheAdvanceTime) {
    Scenes().Add();
    // Goes to the scene just added, which Add left selected. The 700 differs from both values
    // entered below, so each check shows which value was kept.
    Scenes().ApplyProperties(700);
    QToolButton* properties = SceneButton("tbProperties");

    // Has to be queued before the click, which does not return until the dialog is closed.
    WhenShown([] {
        auto* dialog = Modal<TformSceneProperties>();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "Scene Properties");
        EXPECT_EQ(dialog->AdvanceBox()->value(), 700);
        EXPECT_EQ(dialog->NeverAdvanceBox()->value(), 0);
        // Cancel must drop this value, so the scene still has 700 afterwards.
        dialog->AdvanceBox()->setValue(1500);
        dialog->findChild<QPushButton*>("buttonCancel")->click();
    });
    // A hidden button still runs its command on click() as long as it is enabled.
    properties->click();
    EXPECT_EQ(Scenes().Scenes()[0].AdvanceTime, 700);

    WhenShown([] {
        auto* dialog = Modal<TformSceneProperties>();
        ASSERT_TRUE(dialog);
        QLineEdit* edit = dialog->findChild<QLineEdit*>("editAdvance");
        EXPECT_EQ(edit->maxLength(), 5);
        // Makes the typed -1 replace the 700 instead of joining it. The value is typed, not set,
        // to show that the field accepts a minus sign.
        edit->selectAll();
        QTest::keyClicks(edit, "-1");
        dialog->findChild<QPushButton*>("buttonOK")->click();
    });
    properties->click();
    EXPECT_EQ(Scenes().Scenes()[0].AdvanceTime, -1);
}

TEST_F(ManagerWindowTest, ProgramToolbarEnablesWhatTheProgramManagerAllows) {
    TformProgramManager unbound(nullptr);
    EXPECT_EQ(Enabled(unbound), QStringList{});

    EXPECT_EQ(Rows(programWindow.List()), QStringList{"Program"});
    ProgramButton("tbNew")->click();
    ProgramButton("tbNew")->click();
    // The desktop began with one program, so two clicks on New make the three rows that the
    // toolbar check needs.
    ASSERT_EQ(programWindow.List()->count(), 3);
    ExpectToolbarFollowsSelection(programWindow, programs, {"tbNew"},
                                  {"tbDelete", "tbDuplicate", "tbNew", "tbOpen", "tbRename"});
    programs.CloseDesktop();
    EXPECT_EQ(programWindow.List()->count(), 0);
    EXPECT_EQ(Enabled(programWindow), QStringList{"tbNew"});
}

TEST_F(ManagerWindowTest, ProgramButtonsRunTheirCommandsAndTheListFollows) {
    programWindow.show();
    QListWidget* list = programWindow.List();
    ProgramButton("tbNew")->click();
    // These are ids, not names or row numbers. An id stays with its program through renames and
    // moves, which is how the steps below follow a program.
    EXPECT_EQ(programs.ProgramList(), (std::vector<std::string>{"0", "1"}));

    list->setCurrentRow(1);
    EXPECT_EQ(programs.Selected(), 1);
    questions.texts = {"Finale"};
    ProgramButton("tbRename")->click();
    EXPECT_EQ(Rows(list), (QStringList{"Program", "Finale"}));
    ProgramButton("tbOpen")->click();
    EXPECT_EQ(programs.CurrentProgram(), 1);

    ProgramButton("tbDuplicate")->click();
    // A duplicate keeps the name of its source, so the last two rows read alike and differ only by
    // their ids, "1" and "2".
    EXPECT_EQ(Rows(list), (QStringList{"Program", "Finale", "Finale"}));
    list->setCurrentRow(0);
    ProgramButton("tbMoveDown")->click();
    // Moving row 0 down swaps the first two ids, and the selection follows "0" to row 1.
    EXPECT_EQ(programs.ProgramList(), (std::vector<std::string>{"1", "0", "2"}));
    EXPECT_EQ(list->currentRow(), 1);
    ProgramButton("tbMoveUp")->click();
    EXPECT_EQ(programs.ProgramList(), (std::vector<std::string>{"0", "1", "2"}));

    // A double-click (its first click selects) opens.
    list->setCurrentRow(2);
    emit list->itemDoubleClicked(list->item(2));
    EXPECT_EQ(programs.CurrentProgram(), 2);

    list->setCurrentRow(1);
    ProgramButton("tbDelete")->click(); // answered No
    EXPECT_EQ(list->count(), 3);
    questions.answers = {true};
    ProgramButton("tbDelete")->click();
    // Only "1" is gone: the remaining ids are not renumbered, so "2" now stands in row 1.
    EXPECT_EQ(programs.ProgramList(), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(Rows(list), (QStringList{"Program", "Finale"}));
    EXPECT_EQ(list->currentRow(), programs.Selected());
}

TEST_F(ManagerWindowTest, AnErrorOfACommandGoesToTheRunnerOrAMessageBox) {
    saved.file = dir / "gone/show.fwd"; // program files cannot be written there
    std::vector<std::string> errors;
    // The runner receives the command unstarted and decides how to call it. Here it collects
    // exceptions, so no message box opens and nothing blocks the test.
    programWindow.SetCommandRunner([&](const std::function<void()>& command) {
        try {
            command();
        } catch (const std::exception& error) {
            errors.push_back(error.what());
        }
    });
    ProgramButton("tbNew")->click();
    ASSERT_EQ(errors.size(), 1u);
    // The failed New leaves no half-made row behind; the first program is still alone in the list.
    EXPECT_EQ(programWindow.List()->count(), 1);

    // Without a runner the window reports the error itself in a modal box, so the answer to that
    // box is queued before the click.
    programWindow.SetCommandRunner(nullptr);
    QString shown;
    TakeMessage(shown);
    ProgramButton("tbNew")->click();
    EXPECT_EQ(shown.toStdString(), errors[0]);
}

TEST_F(ManagerWindowTest, ClosingRunsTheCloseCommandInstead) {
    // Both windows are handled through their common base, so the close rule is checked once for
    // each.
    for (TToolWindow* window : std::initializer_list<TToolWindow*>{&sceneWindow, &programWindow}) {
        SCOPED_TRACE(window->windowTitle().toStdString());
        EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
        int runs = 0;
        bool keepOpen = true;
        // The command returns true to keep the window open. Both variables are captured by
        // reference, so changing keepOpen below changes the outcome of the second close.
        window->SetCloseCommand([&] {
            ++runs;
            return keepOpen;
        });
        window->show();
        window->close();
        EXPECT_EQ(runs, 1);
        EXPECT_TRUE(window->isVisible());
        keepOpen = false;
        window->close();
        EXPECT_FALSE(window->isVisible());
    }
}

TEST(SceneQuestions, AnswerWithDialogs) {
    TSceneQuestions questions(nullptr);
    struct Case {
        QMessageBox::StandardButton button;
        bool answer;
    };
    for (const Case c : {Case{QMessageBox::Yes, true}, Case{QMessageBox::No, false}}) {
        // Capturing the loop's case by reference works because AskYesNo does not return before
        // this has run and clicked a button.
        WhenShown([&] {
            auto* box = Modal<QMessageBox>();
            ASSERT_TRUE(box);
            EXPECT_EQ(box->windowTitle(), "Confirmation");
            EXPECT_EQ(box->text(), "Sure?\r\nReally?");
            EXPECT_EQ(box->icon(), QMessageBox::Question);
            // Yes is the default button, so pressing Enter confirms.
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Yes));
            box->button(c.button)->click();
        });
        EXPECT_EQ(questions.AskYesNo("Confirmation", "Sure?\r\nReally?"), c.answer);
    }

    struct TextCase {
        bool accept;
        const char* expected;
    };
    // OK returns the edited text. Cancel returns the name that was offered, "Scene", although the
    // field was changed before the click.
    for (const TextCase c : {TextCase{true, "Grand Finale"}, TextCase{false, "Scene"}}) {
        WhenShown([&] {
            auto* dialog = Modal<QInputDialog>();
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Rename");
            EXPECT_EQ(dialog->labelText(), "Please enter new scene name:");
            EXPECT_EQ(dialog->textValue(), "Scene");
            dialog->setTextValue("Grand Finale");
            // The button is found by its standard role, so its caption and the style's button
            // order do not matter.
            dialog->findChild<QDialogButtonBox*>()
                ->button(c.accept ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)
                ->click();
        });
        EXPECT_EQ(questions.AskText("Rename", "Please enter new scene name:", "Scene"), c.expected);
    }

    QString message;
    TakeMessage(message);
    questions.ShowMessage("Program file is empty!");
    EXPECT_EQ(message, "Program file is empty!");
}

} // namespace
