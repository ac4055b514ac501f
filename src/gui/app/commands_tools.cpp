// The Tools and Help menus.

#include "gui/app/formflarewave.h"

#include <QMenu>
#include <QTimer>

#include <chrono>
#include <thread>

#include "engine/app/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formtrace.h"
#include "gui/app/statuspanels.h"
#include "gui/hardware/formconfiguration.h"
#include "gui/ui/formabout.h"

void TformFlarewave::CreateToolsMenu() {
    QMenu* tools = AddTopMenu("miTools", "&Tools");
    QAction* configuration = tools->addAction("&Configuration", this, [this] { RunCommand([this] { miConfigurationClick(); }); });
    configuration->setObjectName("miConfiguration");
    tools->addSeparator();
    miAlwaysFinishFades_ = tools->addAction("Always Finish &Fades", this,
                                            [this] { RunCommand([this] { miAlwaysFinishFadesClick(); }); });
    miAlwaysFinishFades_->setObjectName("miAlwaysFinishFades");
    miAlwaysFinishFades_->setCheckable(true);
    tools->addSeparator();
    miPause_ = tools->addAction("&Pause", QKeySequence(Qt::Key_F10), this,
                                [this] { RunCommand([this] { miPauseClick(); }); });
    miPause_->setObjectName("miPause");
    miPause_->setCheckable(true);
    miLock_ = tools->addAction("&Lock", QKeySequence(Qt::Key_F12), this, [this] { RunCommand([this] { miLockClick(); }); });
    miLock_->setObjectName("miLock");
    miLock_->setCheckable(true);
    // Menus hidden by Lock take their shortcuts with them; F12 must still reach the window.
    miLock_->setShortcutContext(Qt::ApplicationShortcut);
}

void TformFlarewave::CreateHelpMenu() {
    QMenu* help = AddTopMenu("miHelp", "&Help");
    QAction* contents = help->addAction("&Contents", QKeySequence(Qt::Key_F1), this, [] {});
    contents->setObjectName("miContents");
    contents->setVisible(false); // there is no help to show
    QAction* about = help->addAction("&About...", this, [this] { formAbout_->exec(); });
    about->setObjectName("miAbout");
    QAction* stress = help->addAction("Stress Test inCursorpad", this,
                                      [this] { RunCommand([this] { menuItemStresstestCursorpadClick(); }); });
    stress->setObjectName("menuItemStresstestCursorpad");
    stress->setVisible(false);
    menuItemTrace_ = help->addAction("Show Trace", this, [this] { RunCommand([this] { menuItemTraceClick(); }); });
    menuItemTrace_->setObjectName("menuItemTrace");
    menuItemTrace_->setCheckable(true);
    menuItemTrace_->setVisible(false);
}

void TformFlarewave::miConfigurationClick() {
    if (!formConfiguration_->Exchange(settings_)) return;
    // A new thread reads the new interval.
    Clock().stopTimer();
    Clock().startTimer();
    ApplyWindowSettings();
}

void TformFlarewave::miLockClick() {
    settings_.Lock = !settings_.Lock;
    miLock_->setChecked(settings_.Lock);
    ApplyLockToMenus();
    ApplyWindowSettings();
}

void TformFlarewave::ApplyLockToMenus() {
    const bool unlocked = !settings_.Lock;
    miEdit_->menuAction()->setVisible(unlocked);
    miLayer_->menuAction()->setVisible(unlocked);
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
    miPause_->setChecked(Clock().Paused());
}

void TformFlarewave::menuItemTraceClick() {
    menuItemTrace_->setChecked(!menuItemTrace_->isChecked());
    if (formTrace_) {
        statusBar_->SetPanelText(0, "");
        EngineDesktop().Trace = nullptr;
        formTrace_->deleteLater();
        formTrace_ = nullptr;
    }
    if (!menuItemTrace_->isChecked()) return;
    formTrace_ = new TformTrace(
        this, [this](const QString& text) { statusBar_->SetPanelText(0, text); },
        [this] { QTimer::singleShot(0, this, [this] { RunCommand([this] { menuItemTraceClick(); }); }); });
    EngineDesktop().Trace = formTrace_;
    formTrace_->show();
}
