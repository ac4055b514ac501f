// The Tools and Help menus.

#include "gui/app/formflarewave.h"

#include <QMenu>
#include <QTimer>

#include <chrono>
#include <thread>

#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formtrace.h"
#include "gui/app/statuspanels.h"
#include "gui/hardware/formconfiguration.h"
#include "gui/ui/formabout.h"

// Builds the Tools and Help menus and handles their switches, the configuration dialog and the
// trace window. A switch's handler changes the state first, in the settings or the clock, and then
// sets the check mark from it; the trace has no such setting, so its mark is itself the state.
// Configuration and Lock end in ApplyWindowSettings, which brings the window in line with the
// changed settings.
void TformFlarewave::CreateToolsMenu() {
    QMenu* tools = AddTopMenu("miTools", "&Tools");
    AddCommand(tools, "&Configuration", "miConfiguration", [this] { miConfigurationClick(); });
    tools->addSeparator();
    miAlwaysFinishFades_ =
        AddToggle(tools, "Always Finish &Fades", "miAlwaysFinishFades", [this] { miAlwaysFinishFadesClick(); });
    tools->addSeparator();
    miPause_ = AddToggle(tools, "&Pause", "miPause", [this] { miPauseClick(); }, QKeySequence(Qt::Key_F10));
    miLock_ = AddToggle(tools, "&Lock", "miLock", [this] { miLockClick(); }, QKeySequence(Qt::Key_F12));
    // Menus hidden by Lock take their shortcuts with them; F12 must still reach the window.
    miLock_->setShortcutContext(Qt::ApplicationShortcut);
    tools->addSeparator();
    CreateMasterControls(tools);
}

void TformFlarewave::CreateHelpMenu() {
    QMenu* help = AddTopMenu("miHelp", "&Help");
    // There is no help to show; the item stays hidden, as the stress test and the trace do.
    AddCommand(help, "&Contents", "miContents", [] {}, QKeySequence(Qt::Key_F1))->setVisible(false);
    AddCommand(help, "&About...", "miAbout", [this] { formAbout_->exec(); });
    AddCommand(help, "Stress Test inCursorpad", "menuItemStresstestCursorpad",
               [this] { menuItemStresstestCursorpadClick(); })
        ->setVisible(false);
    menuItemTrace_ = AddToggle(help, "Show Trace", "menuItemTrace", [this] { menuItemTraceClick(); });
    menuItemTrace_->setVisible(false);
}

void TformFlarewave::miConfigurationClick() {
    // False from the dialog leaves at once, so the timer is neither stopped nor restarted.
    if (!formConfiguration_->Exchange(settings_)) return;
    // A new thread reads the new interval.
    Clock().stopTimer();
    Clock().startTimer();
    ApplyWindowSettings();
}

void TformFlarewave::miLockClick() {
    // The setting is flipped before the menus are updated, since they are shown or hidden by the
    // lock state.
    settings_.Lock = !settings_.Lock;
    miLock_->setChecked(settings_.Lock);
    ApplyLockToMenus();
    ApplyWindowSettings();
}

void TformFlarewave::ApplyLockToMenus() {
    const bool unlocked = !Locked();
    miEdit_->menuAction()->setVisible(unlocked);
    miLayer_->menuAction()->setVisible(unlocked);
    // Unlocking does not show a menu that has no items; it stays hidden in both states.
    for (QMenu* menu : {miInput_, miProcess_, miOutput_, miDLOP_, miLUA_, miComponents_})
        menu->menuAction()->setVisible(unlocked && !menu->isEmpty());
}

void TformFlarewave::menuItemStresstestCursorpadClick() {
    // Opens and closes the settings of every cursor pad, again and again, without servicing the window.
    using namespace std::chrono_literals;
    for (int repetition = 0; repetition < 10000; ++repetition)
        for (fw::TModule* module : std::vector<fw::TModule*>(EngineDesktop().Modules())) {
            if (module->FileName() != "in_cursorpad.dll") continue;
            SettingsClicked(*module);
            std::this_thread::sleep_for(100ms);
            CloseModuleWindows();
            std::this_thread::sleep_for(100ms);
        }
}

void TformFlarewave::miAlwaysFinishFadesClick() {
    settings_.AlwaysFinishFades = !settings_.AlwaysFinishFades;
    miAlwaysFinishFades_->setChecked(settings_.AlwaysFinishFades);
}

void TformFlarewave::miPauseClick() {
    Clock().TogglePause();
    // The mark is read back from the clock instead of being flipped, so it shows what the clock
    // really does.
    miPause_->setChecked(Clock().Paused());
}

void TformFlarewave::menuItemTraceClick() {
    // Flipped first, because the rest follows the new mark: an existing window is taken down, and
    // a new one is made only if the mark is now set.
    menuItemTrace_->setChecked(!menuItemTrace_->isChecked());
    if (formTrace_) {
        statusBar_->SetPanelText(0, "");
        // The desktop must let go of the trace before the window is deleted, or it would keep a
        // dangling pointer.
        EngineDesktop().Trace = nullptr;
        formTrace_->deleteLater();
        formTrace_ = nullptr;
    }
    if (!menuItemTrace_->isChecked()) return;
    // The second callback puts the toggle off to the next turn of the event loop, so the trace
    // window's own code has returned before menuItemTraceClick removes the window.
    formTrace_ = new TformTrace(
        this, [this](const QString& text) { statusBar_->SetPanelText(0, text); },
        [this] { QTimer::singleShot(0, this, [this] { RunCommand([this] { menuItemTraceClick(); }); }); });
    EngineDesktop().Trace = formTrace_;
    formTrace_->show();
}
