/*
 * Builds the main window and joins the engine session to the desktop view, menus, settings windows
 * and tray icon. The constructor first makes what the loaded settings act on and then applies
 * them. CreateForms has to run before StartUp, which places and shows the managers and then opens
 * a desktop. Menu commands pass through RunCommand, which turns an exception into status bar text.
 * At the end closeEvent deals with unsaved changes and settings, and EndProgram empties the
 * desktop before the libraries are unloaded.
 */
#include "gui/app/formflarewave.h"

#include <filesystem>

#include <QCloseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUndoStack>

#include "engine/app/commandline.h"
#include "engine/app/edits.h"
#include "engine/core/errors.h"
#include "engine/app/recovery.h"
#include "engine/app/session.h"
#include "engine/desktop/clipboard.h"
#include "engine/core/settings.h"
#include "engine/core/time.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/companions.h"
#include "gui/app/crashnote.h"
#include "engine/module/watchdog.h"
#include "gui/app/formtrace.h"
#include "gui/app/keys.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/clipboardport.h"
#include "gui/desktop/desktopview.h"
#include "gui/hardware/formconfiguration.h"
#include "gui/hardware/formdmxmonitor.h"
#include "gui/kinds/formdlop.h"
#include "gui/scenes/formprogrammanager.h"
#include "gui/scenes/formscenemanager.h"
#include "gui/scenes/scenequestions.h"
#include "gui/ui/appicon.h"
#include "gui/ui/formabout.h"
#include "gui/ui/formdetails.h"
#include "gui/ui/formpastearray.h"
#include "platform/files.h"

namespace {

// Decodes the text in the system's 8-bit encoding. It goes through c_str(), so the text ends at
// the first zero byte.
QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    // Compares the files themselves and not their spelling, so a relative and an absolute path to
    // one file match. With the error code a missing file gives false instead of an exception.
    return !a.empty() && std::filesystem::equivalent(a, b, ec);
}

// Runs a toggle twice so the check mark and the view follow the loaded setting.
void ApplyLoadedSetting(const std::function<void()>& toggle) {
    // A loaded true becomes false and then true again, and the second call leaves the mark and the
    // view at true. This suits only commands that undo themselves when repeated.
    toggle();
    toggle();
}

} // namespace

TformFlarewave::TformFlarewave(fw::TFlarewaveSettings& settings, const std::string& programFolder,
                               fw::ILoadProgress* progress)
    : settings_(settings) {
    setObjectName("formFlarewave");
    setWindowTitle("Flarewave");

    undo_ = new QUndoStack(this); // the Edit menu binds to it
    undo_->setObjectName("undoStack");
    desktop_ = new TDesktopView(this);
    desktop_->SetHost(this);
    setCentralWidget(desktop_);
    statusBar_ = new TStatusPanels(this);
    setStatusBar(statusBar_);
    // The menus come before the session, so the module menus start empty and are filled further
    // down, once the catalog has been searched.
    CreateMainMenu();
    CreateToolBar();
    CreatePopupMenu();
    CreateContextMenu();

    tLoad_ = new QTimer(this);
    tLoad_->setObjectName("tLoad");
    tLoad_->setSingleShot(true);
    // The view is one of the ports, so it must exist by now. In return it receives the session's
    // desktop in the next line.
    session_ = std::make_unique<fw::TSession>(settings_, programFolder, fw::TSessionPorts{*this, *this, desktop_, this});
    desktop_->SetDesktop(&session_->Desktop());
    clipboard_ = std::make_unique<TClipboardPort>();
    Document().SaveCommand = [this] { return SaveCurrentDesktop(); };
    // Runs when the document's file changes. The crash note then names the current show, which
    // StartUp compares with the file on the command line after a crash.
    Document().FileChanged = [this] {
        fw::SetCrashNoteShow(Document().CurrentFile());
        UpdateCaption();
    };
    CreateHistory();

    // FillExtensionMenus and ReportCatalogOverflow read what this search finds, so it has to come
    // before both.
    session_->Catalog().Discover(progress);
    session_->TellMaster();
    FillExtensionMenus();
    LaunchCompanions(settings_, programFolder);

    resize(777, 560);
    // Needs the menus, the bars and the session's desktop, since the toggles it runs reach into
    // them.
    ApplyLoadedSettings();
    fw::QueryClockFrequency();
    ReportCatalogOverflow();

    connect(tLoad_, &QTimer::timeout, this, [this] { RunCommand([this] { Ticks().LoadTimerFired(); }); });
    // The show goes on: an error in a tick is shown and the clock keeps running.
    Clock().SetErrorReporter([this](const std::exception& error) { ShowException(error); });
    // Started after the error reporter is set, so that even a failure in the first tick is shown.
    Clock().startTimer();
    // A filter on the application sees keys whichever of its windows has the focus. This window is
    // its parent, so the filter goes when the window does.
    qApp->installEventFilter(new TKeyForwarder(
        [this](uint32_t key, int32_t keyData) {
            // The key may be Scroll Lock itself, so the panel is refreshed before the key is
            // passed on.
            UpdateScrollIndicator();
            RunCommand([&] { EngineDesktop().ForwardKey(key, keyData); });
        },
        this));
}

// The session still exists while this body runs. Members are destroyed after it and child widgets
// last, in the base class, so whatever points into the session has to let go here.
TformFlarewave::~TformFlarewave() {
    delete undo_; // its last signals must not reach the document, which goes with the session
    undo_ = nullptr;
    // The manager windows outlive the session as children of this window: let go first.
    if (formSceneManager_) formSceneManager_->Unbind();
    if (formProgramManager_) formProgramManager_->Unbind();
    // This window still counts: the companions close only when no other instance runs.
    CloseCompanions(settings_);
    RemoveTrayIcon();
}


void TformFlarewave::ApplyLoadedSettings() {
    // Each toggle twice: the setting stays as loaded, the check marks and the view follow it.
    ApplyLoadedSetting([this] { miVisualiseDataFlowClick(); });
    ApplyLoadedSetting([this] { miVisualiseShadesClick(); });
    // With a loaded 0 no item matches and the scales stay unchecked. With 256 the matching item
    // sets 0 and then 256 again, so the items after it are still compared with the loaded value.
    for (QAction* scale : miDisplayValues_)
        if (scale->data().toInt() == settings_.DisplayValues)
            ApplyLoadedSetting([this, scale] { DisplayValuesClick(scale->data().toInt()); });
    ApplyLoadedSetting([this] { miPaintUnpoweredLinesClick(); });
    ApplyLoadedSetting([this] { miPaintHighlightedLinesClick(); });
    ApplyLoadedSetting([this] { miAlwaysFinishFadesClick(); });
    ApplyLoadedSetting([this] { miToolBarClick(); });
    ApplyLoadedSetting([this] { miStatusBarClick(); });
    ApplyLoadedSetting([this] { miLockClick(); });
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer)
        ApplyLoadedSetting([this, layer] { ShowLayerClick(layer); });
    ApplyWindowSettings();
    UpdateScrollIndicator();
}

void TformFlarewave::WakeMainThread() {
    // The queued call returns at once and runs the tick later from this window's event loop,
    // whichever thread asked for it.
    QMetaObject::invokeMethod(this, [this] { Clock().RunPendingTick(); }, Qt::QueuedConnection);
}

// Starting a timer that is already running restarts it, so the latest interval counts and the
// timer fires once.
void TformFlarewave::Arm(int intervalMs) { tLoad_->start(intervalMs); }

QAction* TformFlarewave::AddCommand(QMenu* menu, const char* caption, const char* name, std::function<void()> command,
                                    QKeySequence key) {
    // The command is copied into the connection because the item outlives this call. RunCommand
    // keeps its exceptions from passing through Qt's event handling, which is not made for them.
    QAction* item = menu->addAction(caption, key, this, [this, command] { RunCommand(command); });
    item->setObjectName(name);
    return item;
}

QAction* TformFlarewave::AddToggle(QMenu* menu, const char* caption, const char* name, std::function<void()> command,
                                   QKeySequence key) {
    QAction* item = AddCommand(menu, caption, name, std::move(command), key);
    // Qt now flips the mark by itself before the command runs. The command must therefore set the
    // mark from its own state at the end.
    item->setCheckable(true);
    return item;
}

QMenu* TformFlarewave::AddTopMenu(const char* name, const char* caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

void TformFlarewave::CreateMainMenu() {
    // The order of the calls below is the order in the menu bar.
    menuBar()->setObjectName("mmFlarewave");
    CreateFileMenu();
    CreateEditMenu();
    CreateSceneShortcuts();
    CreateViewMenu();
    CreateLayerMenu();
    miInput_ = AddTopMenu("miInput", "&Input");
    miProcess_ = AddTopMenu("miProcess", "&Process");
    miOutput_ = AddTopMenu("miOutput", "&Output");
    miComponents_ = AddTopMenu("miComponents", "&Components");
    miDLOP_ = AddTopMenu("miDLOP", "&DLOP");
    miLUA_ = AddTopMenu("miLUA", "L&UA");
    CreateToolsMenu();
    CreateHelpMenu();
}

void TformFlarewave::CreatePopupMenu() {
    pmPopup_ = new QMenu(this);
    pmPopup_->setObjectName("pmPopup");
    // The three named separators mark the ends of the input, process and output sections.
    // FillCategory inserts in front of them, so the sections keep their order whatever is added.
    miInputEnd_ = pmPopup_->addSeparator();
    miInputEnd_->setObjectName("miInputEnd");
    miProcessEnd_ = pmPopup_->addSeparator();
    miProcessEnd_->setObjectName("miProcessEnd");
    miOutputEnd_ = pmPopup_->addSeparator();
    miOutputEnd_->setObjectName("miOutputEnd");
    miPopupComponents_ = pmPopup_->addMenu("Components");
    miPopupComponents_->setObjectName("miPopupComponents");
    miPopupDLOP_ = pmPopup_->addMenu("DLOP");
    miPopupDLOP_->setObjectName("miPopupDLOP");
    miPopupLUA_ = pmPopup_->addMenu("LUA");
    miPopupLUA_->setObjectName("miPopupLUA");

}

QAction* TformFlarewave::AddModuleAction(QMenu* menu, const fw::TMenuEntry& entry, bool fromPopup) {
    // Copied out of the entry, because the action's lambda runs long after the reference has
    // ended. The number is the index by which miModuleClick finds the extension in the catalog.
    int external = entry.External;
    QAction* action = menu->addAction(Local(entry.Caption), this, [this, external, fromPopup] {
        RunCommand([this, external, fromPopup] { miModuleClick(external, fromPopup); });
    });
    action->setData(external);
    return action;
}

void TformFlarewave::FillCategory(QMenu* mainMenu, QAction* popupSectionEnd,
                                  const std::vector<fw::TMenuGroup>& groups) {
    // The engine has already put groups and items in menu order.
    for (const fw::TMenuGroup& group : groups) {
        QMenu* mainGroup = mainMenu->addMenu(Local(group.Caption));
        // Given a parent explicitly, since insertMenu() does not take ownership.
        // mainMenu->addMenu() above does so by itself.
        auto* popupGroup = new QMenu(Local(group.Caption), pmPopup_);
        // Inserting before the section's end keeps the given order: groups A and B end up as A, B,
        // separator.
        pmPopup_->insertMenu(popupSectionEnd, popupGroup);
        for (const fw::TMenuEntry& entry : group.Items) {
            AddModuleAction(mainGroup, entry, false);
            AddModuleAction(popupGroup, entry, true);
        }
    }
    // A category without groups disappears from the menu bar instead of opening an empty menu.
    mainMenu->menuAction()->setVisible(!groups.empty());
}

void TformFlarewave::FillFileMenu(QMenu* mainMenu, QMenu* popupMenu, const fw::TFileMenu& items) {
    for (const fw::TMenuEntry& entry : items.Main) AddModuleAction(mainMenu, entry, false);
    for (const fw::TMenuEntry& entry : items.Popup) AddModuleAction(popupMenu, entry, true);
    // The two lists are separate, so the main menu and the popup menu are hidden independently.
    mainMenu->menuAction()->setVisible(!items.Main.empty());
    popupMenu->menuAction()->setVisible(!items.Popup.empty());
}

// To be run once, after the catalog has been searched: the helpers append without clearing, so a
// second run would list the modules twice.
void TformFlarewave::FillExtensionMenus() {
    const fw::TExtensionMenus& menus = session_->Catalog().Menus();
    FillCategory(miInput_, miInputEnd_, menus.Category(fw::MenuCategory::Input));
    FillCategory(miProcess_, miProcessEnd_, menus.Category(fw::MenuCategory::Process));
    FillCategory(miOutput_, miOutputEnd_, menus.Category(fw::MenuCategory::Output));
    FillFileMenu(miComponents_, miPopupComponents_, menus.Components);
    FillFileMenu(miDLOP_, miPopupDLOP_, menus.Dlop);
    FillFileMenu(miLUA_, miPopupLUA_, menus.Lua);
}

void TformFlarewave::ReportCatalogOverflow() {
    if (session_->Catalog().OverflowCount() == 0) return;
    // Shown and not thrown, so the constructor goes on with the extensions that did fit.
    ShowException(fw::Exception(std::to_string(session_->Catalog().OverflowCount()) +
                                " extension files were left out: the catalog holds at most " +
                                std::to_string(fw::TCatalog::Capacity) +
                                " entries. Run \"flarewave-cli catalog\" to see which."));
}

void TformFlarewave::CreateForms() {
    formAbout_ = new TformAbout(this);
    formProgramManager_ = new TformProgramManager(this);
    // While the main window closes, Qt closes its tool windows too: that is no user command.
    formProgramManager_->SetCloseCommand([this] {
        // The window's own close button runs the same command as the menu item. Without the
        // closing_ test, the end of the program would flip the setting of a manager that was open.
        if (!closing_) RunCommand([this] { miProgramManagerClick(); });
        return !closing_;
    });
    formSceneManager_ = new TformSceneManager(this);
    formSceneManager_->SetCloseCommand([this] {
        if (!closing_) RunCommand([this] { miSceneManagerClick(); });
        return !closing_;
    });
    formDmxMonitor_ = new TformDmxMonitor(this);
    formDmxMonitor_->SetCloseCommand([this] {
        if (!closing_) RunCommand([this] { miDmxMonitorClick(); });
        return !closing_;
    });
    formDmxMonitor_->Bind([this] { return &EngineDesktop(); });
    // The managers are tied to objects inside the session, which is why the destructor calls
    // Unbind on both.
    formProgramManager_->Bind(Document().Programs());
    formSceneManager_->Bind(Document().Scenes());
    // Commands started in the manager windows report their errors in this window's status bar,
    // like menu commands.
    auto runner = [this](const std::function<void()>& command) { RunCommand(command); };
    formProgramManager_->SetCommandRunner(runner);
    formSceneManager_->SetCommandRunner(runner);
    sceneQuestions_ = std::make_unique<TSceneQuestions>(this);
    // Passes a bare pointer. sceneQuestions_ keeps the ownership, so it must not be replaced while
    // the programs may still ask through it.
    Document().Programs().SetQuestions(sceneQuestions_.get());
    formConfiguration_ = new TformConfiguration(this);
    formPasteArray_ = new TformPasteArray(this);
    formDLOP_ = new TformDLOP(this);
}

void TformFlarewave::PlaceWindows() {
    // The main window in the middle of the screen, the two managers beside it, so neither
    // covers the desktop when the program starts; on a narrow screen the main window gives way.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Without a screen there is nothing to measure, and the windows stay where they are.
    if (!screen) return;
    QRect area = screen->availableGeometry();
    // Room beside it only for the managers that will be shown.
    int managersWidth = std::max(settings_.ProgramManager ? formProgramManager_->frameGeometry().width() : 0,
                                 settings_.SceneManager ? formSceneManager_->frameGeometry().width() : 0);
    // Both the width and the gap are 0 when neither manager will be shown, and the main window may
    // then use the full width.
    const int gap = managersWidth > 0 ? 8 : 0;
    int room = area.width() - managersWidth - gap;
    // On an area 1024 wide with managers of 300 the room is 716, so a window of 777 gives way. It
    // does not go below 400, where the managers may overlap it instead.
    if (frameGeometry().width() > room) resize(std::max(room, 400), height());
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(area.center());
    // Centred first, and moved left only if the managers would pass the right edge. On an area
    // 1920 wide with managers of 300, a frame of 777 spans 571 to 1347 and stays, as 1347 + 8 +
    // 300 is 1655.
    if (frame.right() + gap + managersWidth > area.right())
        frame.moveLeft(std::max(area.left(), area.right() - managersWidth - gap - frame.width()));
    move(frame.topLeft());
    // Directly beside the frame, but pulled back if a manager would otherwise leave the area on
    // the right.
    int left = std::min(frame.right() + gap, area.right() - managersWidth);
    formProgramManager_->move(left, frame.top());
    // Before its first showing a window's frame is not known yet: allow for a title bar, so the
    // scene manager's does not lie under the program manager.
    QRect above = formProgramManager_->frameGeometry();
    // Equal sizes mean that no frame is known yet, and the style's title bar height stands in for
    // it.
    int titleBar = above.size() == formProgramManager_->size() ? style()->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    formSceneManager_->move(left, frame.top() + above.height() + titleBar + gap);
}

void TformFlarewave::StartUp(const std::vector<std::string>& args) {
    PlaceWindows();
    formConfiguration_->ApplySmallPortStartUpRule(this, settings_,
                                                  [this] { RunCommand([this] { miConfigurationClick(); }); });
    // Applied and not toggled, so the loaded settings stay as they are.
    ApplyManagerWindow(miProgramManager_, formProgramManager_, settings_.ProgramManager);
    ApplyManagerWindow(miSceneManager_, formSceneManager_, settings_.SceneManager);

    fw::TCommandLine commandLine = fw::ParseCommandLine(args, session_->Catalog().ProgramFolder());
    // Only the command line makes a start unattended, and the question about a crashed module is
    // then left out. The StartMinimized setting minimizes the window but still lets it ask.
    unattended_ = commandLine.Minimized;
    if (commandLine.Minimized || settings_.StartMinimized) setWindowState(windowState() | Qt::WindowMinimized);
    // A true answer from OfferRecovery ends the start before a file or a new desktop is opened.
    // The two flags are tested as well, because the program may have begun to end while a question
    // was open.
    if (OfferRecovery() || closing_ || terminating_) return;
    // A named file that does not exist counts as no name, and a new desktop is opened.
    bool named = !commandLine.DesktopFile.empty() && fw::FileExists(commandLine.DesktopFile);
    // After a crash in a module's call: the show may open without that module.
    if (std::optional<fw::TCrashNote> note = fw::TakeCrashNote(settings_.Folder()))
        if (!unattended_ && named && SameFile(note->Show, commandLine.DesktopFile) && OfferCrashNote(this, *note))
            EngineDesktop().SkipModuleId = note->ModuleId;
    // Tested again after the crash question: opening a show now would refill a desktop that
    // EndProgram has emptied.
    if (closing_ || terminating_) return;
    if (named)
        RunCommand([&] { OpenDesktop(commandLine.DesktopFile); });
    else
        NewDesktop();
    // The module is left out for this one opening. RunCommand catches a failed opening, so this
    // line is reached then too.
    EngineDesktop().SkipModuleId.clear();
}

// Control returns normally after an error, so the caller cannot tell from this call whether the
// command succeeded.
void TformFlarewave::RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TformFlarewave::ShowException(const std::exception& error) {
    // Turns a hidden status bar on, or the message would be written where nobody sees it.
    if (!settings_.StatusBar) miStatusBarClick();
    // The program's own exceptions supply their class name as the prefix. Others, such as those of
    // the standard library, are shown as "Exception: " and their text.
    auto* own = dynamic_cast<const fw::Exception*>(&error);
    statusBar_->SetPanelText(0, QString(own ? own->ClassName() : "Exception") + ": " + Local(error.what()));
}

void TformFlarewave::ModuleFaulted(fw::TModule&, const std::string& message) {
    if (!settings_.StatusBar) miStatusBarClick();
    statusBar_->SetPanelText(0, Local(message));
    // The process may not outlive the next fault of that module.
    RecoveryPoint();
}

void TformFlarewave::miModuleClick(int external, bool fromPopup) {
    const fw::TExternal& entry = session_->Catalog().External(external);
    desktop_->DropPlaced();
    std::string id = EngineDesktop().NewModuleId();
    // From the popup menu the place is already known, so the module is added there at once, as one
    // recorded edit.
    if (fromPopup) {
        QPoint at = desktop_->PopupPoint();
        // AddModule takes the vertical position first and the horizontal one last.
        RecordEdit("Place", [&] { EngineDesktop().AddModule(at.y(), true, id, entry.FileName, at.x()); });
        return;
    }
    // From the main menu the module follows the mouse, hidden, until it is dropped.
    BeginPlacing("Place");
    fw::TModule& module = EngineDesktop().AddModule(10, false, id, entry.FileName, 300);
    // A DLOP has a window of its own, so the main window claims the activation before the drag
    // begins.
    if (module.Kind() == fw::ekDLOP) activateWindow();
    desktop_->BeginModuleDrag(module, QPoint(0, 0));
}

bool TformFlarewave::Locked() const { return settings_.DesktopLocked(); }

// Panels 2 to 4 belong to the pin, and null empties them. Panel 0 is left for messages and panel 1
// for the scroll lock.
void TformFlarewave::ShowPinStatus(const fw::TConnector* pin) {
    if (!pin) {
        for (int panel : {2, 3, 4}) statusBar_->SetPanelText(panel, "");
        return;
    }
    statusBar_->SetPanelText(3, Local(pin->Hint()));
    statusBar_->SetPanelText(4, Local(pin->Owner().Name()).trimmed());
    statusBar_->SetPanelText(2, QString::fromStdString(pin->StatusText()));
}

void TformFlarewave::OpenPopupMenu(const QPoint& globalPos) { pmPopup_->popup(globalPos); }

void TformFlarewave::SettingsClicked(fw::TModule& module) {
    // The window that serves the module already; else the first one not pinned; else a new one.
    TformDetails* window = nullptr;
    // A window that serves this module already is taken even if it is pinned. Pinning only keeps a
    // window from being taken over for another module.
    for (TformDetails* w : settingsWindows_)
        if (w->Module() == &module) window = w;
    if (!window)
        for (TformDetails* w : settingsWindows_)
            if (!w->Pinned()) {
                window = w;
                break;
            }
    bool made = !window;
    if (made) {
        window = new TformDetails(this);
        window->SetClosed([this](TformDetails* closed) {
            // Changes are committed before the window's entry in servedSettings_ goes, in the same
            // order as further down and in CloseModuleWindows.
            CommitDetailsSettings();
            ForgetServed(closed);
            std::erase(settingsWindows_, closed);
        });
        settingsWindows_.push_back(window);
    }
    CommitDetailsSettings();
    ForgetServed(window);
    window->Release();
    window->Serve(module);
    // Keeps the settings as they are when the window begins to serve the module. ForgetServed has
    // dropped the window's former entry, so there is one for each serving window.
    servedSettings_.emplace_back(window, module.SaveSettings());
    if (module.Kind() == fw::ekDLOP) { // a DLOP shows a window of its own
        window->hide();
        return;
    }
    // Only a new window is placed. A reused one stays where the user has put it.
    if (made) PlaceBeside(*window, module);
    window->show();
    window->raise();
    window->activateWindow();
}

void TformFlarewave::PlaceBeside(QWidget& window, const fw::TModule& module) {
    // Right of the module's panel, on the screen, so the settings do not cover what they set.
    QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    QPoint at = desktop_->Canvas()->mapToGlobal(QPoint(module.Left + module.Width + 8, module.Top));
    QSize size = window.frameGeometry().size();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A window of 1200 on an area from 0 to 1023 would give -177, so the bound becomes
    // 0 and the left edge stays visible.
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    window.move(at);
}

void TformFlarewave::CloseDetails(fw::TModule& module) {
    auto it = std::find_if(settingsWindows_.begin(), settingsWindows_.end(),
                           [&](TformDetails* w) { return w->Module() == &module; });
    // The module may have no settings window, and then there is nothing to do.
    if (it == settingsWindows_.end()) return;
    TformDetails* window = *it;
    // Taken out of the list before the window is deleted, so the list does not hold a dead pointer
    // even for a moment.
    settingsWindows_.erase(it);
    ForgetServed(window);
    delete window; // takes the view from the module
}

void TformFlarewave::CloseModuleWindows() {
    CommitDetailsSettings();
    servedSettings_.clear();
    std::vector<TformDetails*> windows;
    // The member list is empty before the first window is deleted. A closed callback arriving
    // meanwhile finds nothing to erase and cannot disturb the loop below.
    windows.swap(settingsWindows_);
    for (TformDetails* window : windows) delete window;
}

void TformFlarewave::RemovePlaced(const std::vector<fw::TModule*>& modules) {
    placing_.reset(); // what was never placed is no step
    RunCommand([&] {
        for (fw::TModule* m : modules) DeleteModule(*m);
    });
}

bool TformFlarewave::AskTitle(const QString& current, QString& answer) {
    bool ok = false;
    // On Cancel ok becomes false and the answer an empty string, so the caller must look at the
    // result before using the answer.
    answer = QInputDialog::getText(this, "Module Title", "Please enter a new title for the selected module:",
                                   QLineEdit::Normal, current, &ok);
    return ok;
}

void TformFlarewave::ShowMessage(const std::string& caption, const std::string& text) {
    // Only the exact caption "Error" gets the critical icon. The box is modal, and the method
    // returns once it is closed.
    QMessageBox box(caption == "Error" ? QMessageBox::Critical : QMessageBox::Information, Local(caption), Local(text),
                    QMessageBox::Ok, this);
    box.exec();
}

bool TformFlarewave::PickDlop(const std::vector<std::string>& dlops, std::string& chosen) {
    // Before CreateForms has made the dialog the result is false, as if nothing had been picked.
    return formDLOP_ && formDLOP_->Pick(dlops, chosen);
}

void TformFlarewave::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        const bool minimized = isMinimized();
        // The host learns of both directions, minimized and restored. The move to the tray waits
        // for a zero timer, so the window is not hidden in the middle of its own state change.
        session_->Host().IsMinimized = minimized;
        // Without a notification area to come back from, the window only minimizes.
        if (minimized && settings_.MinimizeToSystemTray && QSystemTrayIcon::isSystemTrayAvailable())
            QTimer::singleShot(0, this, [this] { MinimizeToTray(); });
    }
    QMainWindow::changeEvent(event);
}

void TformFlarewave::MinimizeToTray() {
    // A modal window blocks the tray icon's click too: the program minimises as any window
    // does, and the window list brings it back with the dialog.
    if (!isMinimized() || QApplication::activeModalWidget()) return;
    hide(); // takes the taskbar button with it
    AddTrayIcon();
}

void TformFlarewave::AddTrayIcon() {
    // The icon is made at first need and then kept. RemoveTrayIcon only hides it, so the
    // connection is made once.
    if (!trayIcon_) {
        trayIcon_ = new QSystemTrayIcon(windowIcon().isNull() ? FlarewaveIcon() : windowIcon(), this);
        trayIcon_->setObjectName("trayIcon");
        trayIcon_->setToolTip(QString(ApplicationTitle).left(63));
        connect(trayIcon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger) RestoreFromTray(); // the left button; the right does nothing
        });
    }
    trayIcon_->show();
}

void TformFlarewave::RemoveTrayIcon() {
    if (trayIcon_) trayIcon_->hide();
}

bool TformFlarewave::TrayIconShown() const { return trayIcon_ && trayIcon_->isVisible(); }

void TformFlarewave::RestoreFromTray() {
    // The visible icon is the sign that the window went to the tray, and without it there is
    // nothing to restore.
    if (!TrayIconShown()) return;
    RemoveTrayIcon();
    showNormal();
    // The window manager minimised the managers and details windows with the main window.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != this && window->isVisible() && window->isMinimized()) window->showNormal();
    raise();
    activateWindow();
    // Set here as well as in changeEvent, so the host is right whether or not showNormal() brings
    // a state change.
    session_->Host().IsMinimized = false;
}

void TformFlarewave::closeEvent(QCloseEvent* event) {
    // EndProgram has been entered already, so the event goes straight through without a second
    // question.
    if (closing_) return QMainWindow::closeEvent(event);
    // With terminating_ set there is no question, and the settings are not written here.
    if (!terminating_) {
        // A drag in progress is called off first, so the question about unsaved changes is not
        // asked in the middle of it.
        desktop_->CancelGesture();
        // An ignored event keeps the window open, and nothing has been ended yet.
        if (!MayDiscardChanges()) return event->ignore();
        // Written now, so a failure is told while the window is still there.
        try {
            // A failure only brings a warning, and the program still closes afterwards.
            settings_.SaveToRegistry();
        } catch (const std::exception& error) {
            QMessageBox::warning(this, "Error", "The settings could not be written.\r\n" + Local(error.what()));
        }
    }
    EndProgram();
    QMainWindow::closeEvent(event);
}

void TformFlarewave::EndProgram() {
    if (closing_) return;
    // Set before any window is closed, because the managers' close commands test it. It also makes
    // a second call return at once.
    closing_ = true;
    // The clock stops for good; the desktop is emptied first, so every module's destroy runs
    // before its library's finish.
    Clock().stopTimer();
    desktop_->CancelGesture();
    // The settings windows go before the modules they serve, since deleting one takes its view
    // from the module.
    CloseModuleWindows();
    EngineDesktop().SuspendPaint();
    Document().CloseDesktop();
    session_->Catalog().UnloadLibraries();
    if (!terminating_) RemoveRecoveryCopy(); // ended cleanly: nothing to offer back
    hide();
    // Sent last, when the desktop is empty, the libraries are unloaded and the window is hidden.
    emit Closed();
}
