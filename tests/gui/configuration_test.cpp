// The configuration dialog: its pages, the settings it carries, the intervals and the driver page.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest/QTest>

#include "../engine/fake_smallport.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "gui/hardware/formconfiguration.h"
#include "platform/clock.h"

namespace {

using Settings = fw::TFlarewaveSettings;

// Runs action once the dialog's own event loop is running.
void WhenShown(const std::function<void()>& action) { QTimer::singleShot(0, action); }

// Each test gets a fresh dialog with its own settings and fakes, since GoogleTest builds a new
// fixture for every TEST_F. Widgets are reached by object name, so renaming one in the dialog
// breaks the tests that look it up.
class ConfigurationTest : public ::testing::Test {
protected:
    // A wrong name or type is recorded as a failure but does not end the test, because ASSERT
    // cannot be used in a function that returns a value. The null pointer still goes back to the
    // caller.
    template <typename T> T* Find(const char* name) const {
        T* widget = dialog.findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Labels are tried before buttons. If neither has the name, the text returned contains it, so
    // the comparison that fails also tells which widget was missing.
    QString Text(const char* name) const {
        if (auto* label = dialog.findChild<QLabel*>(name)) return label->text();
        if (auto* button = dialog.findChild<QAbstractButton*>(name)) return button->text();
        return "(no " + QString(name) + ")";
    }
    // Tests the widget's own hidden flag rather than isVisible(), which would be false for
    // everything on a page that is not current or in a dialog not yet shown.
    bool Shown(const char* name) const { return !Find<QWidget>(name)->isHidden(); }
    // Climbs from the widget itself through its parents to the nearest one whose name starts with
    // "tabSheet". The result is empty when there is none.
    QString PageOf(const char* name) const {
        for (QWidget* w = Find<QWidget>(name); w; w = w->parentWidget())
            if (w->objectName().startsWith("tabSheet")) return w->objectName();
        return {};
    }

    // An interval, the position of its bar and the rate shown for it.
    struct IntervalCase {
        // The bar runs opposite to the interval: position = 500 - interval, so 1 gives 499, 10
        // gives 490 and 500 gives 0.
        int interval, position;
        const char* rate;
    };
    // Sets each interval: the bar moves to its position and the interval reads back; then check.
    void ForEachInterval(void (TformConfiguration::*set)(int), int (TformConfiguration::*get)() const,
                         const char* bar, const std::function<void(const IntervalCase&)>& check) {
        // The rate is 1000 / interval in whole hertz, so 3 shows 333 Hz. The same dialog goes
        // through all five cases, so labels switched by one case must be switched back by a later
        // one.
        for (const IntervalCase& c : {IntervalCase{1, 499, "1000 Hz"}, IntervalCase{2, 498, "500 Hz"},
                                      IntervalCase{3, 497, "333 Hz"}, IntervalCase{10, 490, "100 Hz"},
                                      IntervalCase{500, 0, "2 Hz"}}) {
            SCOPED_TRACE(c.interval);
            (dialog.*set)(c.interval);
            EXPECT_EQ(Find<QSlider>(bar)->value(), c.position);
            EXPECT_EQ((dialog.*get)(), c.interval);
            check(c);
        }
    }

    Settings settings{Settings::NoRegistry{}};
    // Both fakes are declared before the dialog, which is given their addresses: they have to be
    // built first and destroyed after it.
    fwtest::FakeServiceManager services;
    fwtest::FakeProgramRunner runner;
    // The folder is put in front of the driver program's name, which the driver page test sees as
    // "/opt/flarewave/smport".
    TformConfiguration dialog{nullptr, {&services, &runner, "/opt/flarewave/"}};
};

// Ties a check box to its caption, the settings member it edits and the page it sits on. The
// pointer to member lets a single loop set and compare different fields.
struct Box {
    const char* name;
    const char* caption;
    bool Settings::*setting;
    const char* page;
};

// Captions keep their ampersands, because a button's text() returns the shortcut marker along with
// the words. A new box belongs here too; otherwise the crosswise check below does not cover it.
const Box Boxes[] = {
    {"checkBoxSplash", "&Show splash screen", &Settings::Splash, "tabSheetAppearance"},
    {"checkBoxStartMinimized", "Start &minimized", &Settings::StartMinimized, "tabSheetAppearance"},
    {"checkBoxSystemTray", "&Minimize to system tray", &Settings::MinimizeToSystemTray, "tabSheetAppearance"},
    {"checkBoxAlwaysOnTop", "&Always on top", &Settings::AlwaysOnTop, "tabSheetAppearance"},
    {"checkBoxTooltips", "Show &tooltips", &Settings::ShowTooltips, "tabSheetAppearance"},
    {"checkBoxLaunchPulsetap", "Launch &Pulsetap with Flarewave", &Settings::LaunchPulsetap, "tabSheetHardware"},
    {"checkBoxClosePulsetap", "Close P&ulsetap after closing last Flarewave instance", &Settings::ClosePulsetap,
     "tabSheetHardware"},
    {"checkBoxLaunchUnibridge", "Launch &Unibridge with Flarewave", &Settings::LaunchUnibridge, "tabSheetHardware"},
    {"checkBoxCloseUnibridge", "Close U&nibridge after closing last Flarewave instance", &Settings::CloseUnibridge,
     "tabSheetHardware"},
};

void SetAllBoxes(Settings& settings, bool value) {
    for (const Box& box : Boxes) settings.*box.setting = value;
}

// One box at a time gets the opposite value of all the others, so two boxes wired to each other's
// settings cannot pass unnoticed.
TEST_F(ConfigurationTest, EveryBoxCarriesItsOwnSettingBothWays) {
    for (const Box& box : Boxes) {
        SCOPED_TRACE(box.name);
        EXPECT_EQ(Text(box.name), box.caption);
        EXPECT_EQ(PageOf(box.name), box.page);
        for (bool value : {true, false}) {
            SetAllBoxes(settings, !value);
            settings.*box.setting = value;
            dialog.LoadSettings(settings);
            for (const Box& other : Boxes)
                EXPECT_EQ(Find<QCheckBox>(other.name)->isChecked(), &other == &box ? value : !value) << other.name;
            // Overwrites what was loaded, so the values found after storing must come from the
            // dialog. With value true for the splash box, all nine settings become true here, and
            // storing must turn the other eight false. The box's own setting already equals value,
            // so it is the rounds of the other boxes that prove it is written.
            SetAllBoxes(settings, value);
            dialog.StoreSettings(settings);
            for (const Box& other : Boxes)
                EXPECT_EQ(settings.*other.setting, &other == &box ? value : !value) << other.name;
        }
    }
}

// A box belongs to the group whose title its direct parent carries. The title is read as a Qt
// property, so the test needs no knowledge of the group's class; a parent without that property
// yields an empty string and matches neither group.
TEST_F(ConfigurationTest, GroupsHoldTheLaunchAndCloseBoxesPulsetapFirst) {
    auto order = [&](const char* group) {
        QStringList names;
        for (QWidget* child : Find<QWidget>("tabSheetHardware")->findChildren<QCheckBox*>())
            if (static_cast<QWidget*>(child->parent())->property("title").toString() == group)
                names << child->objectName();
        return names;
    };
    EXPECT_EQ(order("Startup"), QStringList({"checkBoxLaunchPulsetap", "checkBoxLaunchUnibridge"}));
    EXPECT_EQ(order("Shutdown"), QStringList({"checkBoxClosePulsetap", "checkBoxCloseUnibridge"}));
}

TEST_F(ConfigurationTest, ProcessingIntervalSetsBarRateAndNotes) {
    ForEachInterval(&TformConfiguration::SetProcessingInterval, &TformConfiguration::ProcessingInterval,
                    "trackBarTimerProcessing", [this](const IntervalCase& c) {
                        // 10 ms is the standard interval: it shows the information text, while
                        // every other case shows the warning and the link back to the default
                        // instead.
                        const bool standard = c.interval == 10;
                        EXPECT_EQ(Text("labelProcessingHz"), c.rate);
                        EXPECT_EQ(Shown("labelInformation"), standard);
                        EXPECT_EQ(Shown("labelWarning"), !standard);
                        EXPECT_EQ(Shown("labelDefault"), !standard);
                    });
    // Moving the bar by hand runs the same change.
    Find<QSlider>("trackBarTimerProcessing")->setValue(250);
    // Position 250 means an interval of 500 - 250 = 250 ms, and 1000 / 250 gives 4 Hz.
    EXPECT_EQ(Text("labelProcessingHz"), "4 Hz");
    EXPECT_TRUE(Shown("labelWarning"));
}

TEST_F(ConfigurationTest, GraphicsIntervalShowsItsRateOnlyAboveOne) {
    ForEachInterval(&TformConfiguration::SetGraphicsInterval, &TformConfiguration::GraphicsInterval,
                    "trackBarTimerGraphics", [this](const IntervalCase& c) {
                        const bool shown = c.interval > 1;
                        EXPECT_EQ(Shown("labelGraphics"), shown);
                        EXPECT_EQ(Shown("labelGraphicsHz"), shown);
                        // At interval 1 both labels are hidden, so the 1000 Hz of that case is not
                        // compared here.
                        if (shown) {
                            EXPECT_EQ(Text("labelGraphicsHz"), c.rate);
                        }
                    });
}

TEST_F(ConfigurationTest, RestoreDefaultSettingMovesTheBarTo490) {
    // Starts away from the default, with the bar at 497, so that finding it at 490 afterwards
    // proves the click moved it.
    dialog.SetProcessingInterval(3);
    dialog.SelectPage(TformConfiguration::PageTimers);
    dialog.show();
    auto* link = Find<QLabel>("labelDefault");
    EXPECT_EQ(link->text(), "Restore default setting");
    EXPECT_TRUE(link->font().underline());
    QTest::mouseClick(link, Qt::LeftButton);
    EXPECT_EQ(Find<QSlider>("trackBarTimerProcessing")->value(), 490);
    EXPECT_TRUE(Shown("labelInformation"));
    EXPECT_FALSE(Shown("labelDefault"));
    dialog.hide();
}

TEST_F(ConfigurationTest, OkStoresAndCancelKeepsTheSettings) {
    settings.Interval = 25;
    settings.IntervalGraphics = 40;
    settings.AlwaysOnTop = false;
    // Queues the edits before Exchange is called, because Exchange returns after the dialog has
    // closed. The button name is captured by value: the parameter is gone by the time the timer
    // fires.
    auto edit = [&](const char* button) {
        WhenShown([this, button] {
            Find<QSlider>("trackBarTimerProcessing")->setValue(497);
            Find<QSlider>("trackBarTimerGraphics")->setValue(0);
            Find<QCheckBox>("checkBoxAlwaysOnTop")->setChecked(true);
            Find<QPushButton>(button)->click();
        });
    };
    edit("buttonCancel");
    EXPECT_FALSE(dialog.Exchange(settings));
    EXPECT_EQ(settings.Interval, 25);
    EXPECT_EQ(settings.IntervalGraphics, 40);
    EXPECT_FALSE(settings.AlwaysOnTop);

    // The next opening shows the stored values again, not the cancelled ones.
    WhenShown([this] {
        // 500 - 25 = 475 and 500 - 40 = 460, the intervals that survived the cancelled edit.
        EXPECT_EQ(Find<QSlider>("trackBarTimerProcessing")->value(), 475);
        EXPECT_EQ(Find<QSlider>("trackBarTimerGraphics")->value(), 460);
        EXPECT_FALSE(Find<QCheckBox>("checkBoxAlwaysOnTop")->isChecked());
    });
    // Queued after the check above, so that check sees the bars before these edits move them.
    edit("buttonOK");
    EXPECT_TRUE(dialog.Exchange(settings));
    // The bar positions 497 and 0 come back as intervals of 3 and 500.
    EXPECT_EQ(settings.Interval, 3);
    EXPECT_EQ(settings.IntervalGraphics, 500);
    EXPECT_TRUE(settings.AlwaysOnTop);
    EXPECT_EQ(dialog.windowTitle(), "Configuration");
    EXPECT_EQ(Text("buttonOK"), "OK");
    EXPECT_EQ(Text("buttonCancel"), "Cancel");
    EXPECT_TRUE(Find<QPushButton>("buttonOK")->isDefault());
}

TEST_F(ConfigurationTest, TheListChoosesThePageAndFirstShowsThePageSelectedBefore) {
    auto* list = Find<QListWidget>("listBoxTabs");
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    EXPECT_EQ(items, QStringList({"Appearance", "Performance", "Startup", "Smallport driver"}));
    const std::pair<const char*, const char*> titles[] = {{"panelAppearance", "Appearance"},
                                                          {"panelTimers", "Performance"},
                                                          {"panelHardware", "Startup"},
                                                          {"panelSmallport", "Smallport driver"}};
    for (const auto& [panel, caption] : titles) EXPECT_EQ(Text(panel), caption);

    EXPECT_EQ(dialog.ActivePage(), TformConfiguration::PageAppearance);
    // Chosen while the dialog is closed; the list is expected to take up the choice, as row 3,
    // when the dialog first opens.
    dialog.SelectPage(TformConfiguration::PageSmallport);
    WhenShown([&] {
        EXPECT_EQ(list->currentRow(), 3);
        EXPECT_EQ(dialog.ActivePage(), TformConfiguration::PageSmallport);
        EXPECT_FALSE(services.asked.empty()); // the driver page was refreshed
        EXPECT_EQ(dialog.focusWidget(), list);
        list->setCurrentRow(1);
        EXPECT_EQ(dialog.ActivePage(), TformConfiguration::PageTimers);
        Find<QPushButton>("buttonCancel")->click();
    });
    dialog.Exchange(settings);
    // From now on the list's selection decides.
    dialog.SelectPage(TformConfiguration::PageAppearance);
    // The list still stands on row 1 from the first opening, and that wins over the page just
    // selected.
    WhenShown([&] {
        EXPECT_EQ(dialog.ActivePage(), TformConfiguration::PageTimers);
        Find<QPushButton>("buttonCancel")->click();
    });
    dialog.Exchange(settings);
}

TEST_F(ConfigurationTest, ModulesRateIsTheCounterFrequency) {
    // A clock without a usable counter: frequency 0 and failing reads, for which the page shows "<
    // 1000 Hz".
    struct NoCounter : fw::ClockSource {
        int64_t CounterFrequency() override { return 0; }
        bool ReadCounter(int64_t&) override { return false; }
        uint32_t TickCount() override { return 0; }
    } noCounter;
    auto* list = Find<QListWidget>("listBoxTabs");
    fw::SetClockSource(&noCounter);
    fw::QueryClockFrequency();
    list->setCurrentRow(1);
    EXPECT_EQ(Text("labelModulesHz"), "< 1000 Hz");
    // Null brings back the system clock. This must happen before noCounter goes out of scope, as
    // the clock code was handed its address.
    fw::SetClockSource(nullptr);
    fw::QueryClockFrequency();
    // Leaves the page and returns to it, because selecting the row that is already current sends
    // no change signal and the label would keep its old text.
    list->setCurrentRow(0);
    list->setCurrentRow(1);
    EXPECT_EQ(Text("labelModulesHz"), QString::number(fw::SystemClock().CounterFrequency()) + " Hz");
}

TEST_F(ConfigurationTest, DriverPageFollowsTheServiceAndItsCommands) {
    services.Installed(fw::ServiceStopped);
    // Plays the part of the driver program: each command changes the fake service, so the page
    // shows the new state once it asks again.
    runner.effect = [&](const fw::TProgramRun& run) {
        if (run.Arguments[0] == "start") services.state = fw::ServiceRunning;
        if (run.Arguments[0] == "remove") services.NotInstalled();
    };
    // Set to true so that the clearing done by the start command can be seen.
    settings.SmallPortQuery = true;
    dialog.SelectPage(TformConfiguration::PageSmallport);
    WhenShown([&] {
        EXPECT_EQ(Text("labelSmallportLocation"), "Smport.sys location:");
        EXPECT_EQ(Text("labelSmallportLocation2"), QString::fromStdString(services.path));
        EXPECT_TRUE(Shown("labelSmallportStopped"));
        EXPECT_FALSE(Shown("labelSmallportStarted"));
        EXPECT_EQ(Text("buttonSmallportInstallAuto"), "R&epair driver (auto start)");
        EXPECT_TRUE(Find<QPushButton>("buttonSmallportStart")->isEnabled());
        EXPECT_FALSE(Find<QPushButton>("buttonSmallportStop")->isEnabled());

        Find<QPushButton>("buttonSmallportStart")->click();
        EXPECT_FALSE(settings.SmallPortQuery);
        EXPECT_TRUE(Shown("labelSmallportStarted"));
        EXPECT_FALSE(Shown("labelSmallportStopped"));
        EXPECT_FALSE(Find<QPushButton>("buttonSmallportStart")->isEnabled());
        EXPECT_TRUE(Find<QPushButton>("buttonSmallportStop")->isEnabled());

        Find<QPushButton>("buttonSmallportRemove")->click();
        EXPECT_EQ(Text("labelSmallportLocation2"), "(smport.sys not found)");
        EXPECT_FALSE(Shown("labelSmallportStarted"));
        EXPECT_FALSE(Shown("labelSmallportStopped"));
        EXPECT_EQ(Text("buttonSmallportInstallManual"), "&Install driver (manual start)");
        EXPECT_TRUE(Find<QPushButton>("buttonSmallportInstallManual")->isEnabled());
        for (const char* name : {"buttonSmallportRemove", "buttonSmallportStart", "buttonSmallportStop"})
            EXPECT_FALSE(Find<QPushButton>(name)->isEnabled()) << name;
        Find<QPushButton>("buttonCancel")->click();
    });
    dialog.Exchange(settings);
    // An ASSERT, because the lines below index into the runs.
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[0].Program, "/opt/flarewave/smport");
    EXPECT_EQ(runner.runs[1].Arguments, std::vector<std::string>{"remove"});
    EXPECT_FALSE(settings.SmallPortQuery); // cleared by the command, whatever closed the dialog
}

TEST_F(ConfigurationTest, StartUpQuestionOpensTheDialogOnTheDriverPage) {
    QWidget mainWindow;
    mainWindow.setWindowTitle("Flarewave");
    services.Installed(fw::ServicePaused);
    // The order of the answers matters. No leaves SmallPortQuery false, so the second round is
    // asked again; Yes leaves it true, and the last call then stays silent although the service is
    // still paused.
    for (auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        QString caption, text;
        // Has to be queued first: the message box blocks inside the call below, and this answers
        // it from the box's own event loop.
        WhenShown([&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            caption = box->windowTitle();
            text = box->text();
            box->button(answer)->click();
        });
        int opened = 0;
        // The callback stands in for opening the dialog. It counts the calls and checks that the
        // driver page is already selected when it runs.
        dialog.ApplySmallPortStartUpRule(&mainWindow, settings, [&] {
            ++opened;
            EXPECT_EQ(dialog.ActivePage(), TformConfiguration::PageSmallport);
        });
        EXPECT_EQ(caption, "Flarewave");
        EXPECT_TRUE(text.startsWith("The SmallPort driver is required for using some modules, but it isn't running."));
        EXPECT_TRUE(text.endsWith("Would you like to go to the configuration dialog to adjust its settings?"));
        EXPECT_EQ(opened, answer == QMessageBox::Yes ? 1 : 0);
        EXPECT_EQ(settings.SmallPortQuery, answer == QMessageBox::Yes);
    }
    // Answered: no question, nothing opened (a box left open would fail the test by its time-out).
    dialog.ApplySmallPortStartUpRule(&mainWindow, settings, [] { ADD_FAILURE() << "opened again"; });
}

} // namespace
