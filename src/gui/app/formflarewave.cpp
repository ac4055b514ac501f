#include "gui/app/formflarewave.h"

#include <QCloseEvent>
#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "engine/app/commandline.h"
#include "engine/app/errors.h"
#include "engine/app/settings.h"
#include "engine/app/utils.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formtrace.h"
#include "gui/app/keys.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/desktopview.h"
#include "gui/hardware/formconfiguration.h"
#include "gui/kinds/formdlop.h"
#include "gui/scenes/toolwindow.h"
#include "gui/ui/formabout.h"
#include "gui/ui/formpastearray.h"
#include "platform/files.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// Runs a toggle twice so the check mark and the view follow the loaded setting.
void ApplyLoadedSetting(const std::function<void()>& toggle) {
    toggle();
    toggle();
}

} // namespace

TformFlarewave::TformFlarewave(fw::TFlarewaveSettings& settings, const std::string& programFolder,
                               fw::ILoadProgress* progress)
    : settings_(settings), catalog_(std::make_unique<fw::TCatalog>(programFolder)) {
    setObjectName("formFlarewave");
    setWindowTitle("Flarewave");

    desktop_ = new TDesktopView(this);
    desktop_->SetHost(this);
    setCentralWidget(desktop_);
    statusBar_ = new TStatusPanels(this);
    setStatusBar(statusBar_);
    CreateMainMenu();
    CreatePopupMenu();
    CreateContextMenu();

    host_ = std::make_unique<fw::THostContext>(settings_, *catalog_);
    host_->Clock = this;
    host_->Prompts = this;
    engineDesktop_ = std::make_unique<fw::TDesktop>(*host_, desktop_);
    desktop_->SetDesktop(engineDesktop_.get());

    catalog_->Discover(progress);
    FillExtensionMenus();
    // The Lua runtime and the companion programs are loaded here once those parts exist.

    resize(777, 560);
    ApplyLoadedSetting([this] { miStatusBarClick(); });
    fw::QueryClockFrequency();
    ReportCatalogOverflow();

    tLoad_ = new QTimer(this);
    tLoad_->setObjectName("tLoad");
    tLoad_->setSingleShot(true);
    connect(tLoad_, &QTimer::timeout, this, [this] { RunCommand([this] { ticks_->LoadTimerFired(); }); });
    ticks_ = std::make_unique<fw::TTickService>([this] { engineDesktop_->Process(); },
                                                [this] { return settings_.Interval; }, *this,
                                                [](const std::string&) {});
    clock_ = std::make_unique<fw::TProcessingClock>(*this, [this] { ticks_->ProcessTick(); },
                                                    [this] { return settings_.Interval; });
    // The show goes on: an error in a tick is shown and the clock keeps running.
    clock_->SetErrorReporter([this](const std::exception& error) { ShowException(error); });
    clock_->startTimer();
    qApp->installEventFilter(this);
}

TformFlarewave::~TformFlarewave() {
    clock_.reset(); // no tick may run into the parts below
    engineDesktop_.reset();
}

void TformFlarewave::WakeMainThread() {
    QMetaObject::invokeMethod(this, [this] { clock_->RunPendingTick(); }, Qt::QueuedConnection);
}

void TformFlarewave::Arm(int intervalMs) { tLoad_->start(intervalMs); }

void TformFlarewave::stopTimer() { clock_->stopTimer(); }

void TformFlarewave::startTimer() { clock_->startTimer(); }

QMenu* TformFlarewave::AddTopMenu(const char* name, const char* caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

void TformFlarewave::CreateMainMenu() {
    menuBar()->setObjectName("mmFlarewave");
    QMenu* file = AddTopMenu("miFile", "&File");
    QAction* exit = file->addAction("E&xit", this, &QWidget::close);
    exit->setObjectName("miExit");

    CreateEditMenu();

    QMenu* view = AddTopMenu("miView", "&View");
    miProgramManager_ = view->addAction("&Program Manager", QKeySequence(Qt::Key_F5), this,
                                        [this] { RunCommand([this] { miProgramManagerClick(); }); });
    miProgramManager_->setObjectName("miProgramManager");
    miProgramManager_->setCheckable(true);
    miSceneManager_ = view->addAction("S&cene Manager", QKeySequence(Qt::Key_F6), this,
                                      [this] { RunCommand([this] { miSceneManagerClick(); }); });
    miSceneManager_->setObjectName("miSceneManager");
    miSceneManager_->setCheckable(true);
    view->addSeparator();
    miStatusBar_ = view->addAction("&Status Bar", this, [this] { RunCommand([this] { miStatusBarClick(); }); });
    miStatusBar_->setObjectName("miStatusBar");
    miStatusBar_->setCheckable(true);

    miInput_ = AddTopMenu("miInput", "&Input");
    miProcess_ = AddTopMenu("miProcess", "&Process");
    miOutput_ = AddTopMenu("miOutput", "&Output");
    miComponents_ = AddTopMenu("miComponents", "&Components");
    miDLOP_ = AddTopMenu("miDLOP", "&DLOP");
    miLUA_ = AddTopMenu("miLUA", "L&UA");

    QMenu* tools = AddTopMenu("miTools", "&Tools");
    miPause_ = tools->addAction("&Pause", QKeySequence(Qt::Key_F10), this,
                                [this] { RunCommand([this] { miPauseClick(); }); });
    miPause_->setObjectName("miPause");
    miPause_->setCheckable(true);

    QMenu* help = AddTopMenu("miHelp", "&Help");
    QAction* about = help->addAction("&About...", this, [this] { formAbout_->exec(); });
    about->setObjectName("miAbout");
    menuItemTrace_ = help->addAction("Show Trace", this, [this] { RunCommand([this] { menuItemTraceClick(); }); });
    menuItemTrace_->setObjectName("menuItemTrace");
    menuItemTrace_->setCheckable(true);
    menuItemTrace_->setVisible(false);
}

QMenu* TformFlarewave::AddLayerMenu(QMenu* parent, const char* namePrefix, std::vector<QAction*>& items) {
    QMenu* layers = parent->addMenu("Set Layer");
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer) {
        QString caption = layer == 0 ? "&0 (default)" : QString("&%1").arg(layer);
        QAction* item = layers->addAction(caption, this, [this, layer] {
            RunCommand([this, layer] { SetSelectionLayer(layer); });
        });
        item->setObjectName(QString("%1%2").arg(namePrefix).arg(layer));
        item->setCheckable(true);
        items.push_back(item);
    }
    return layers;
}

void TformFlarewave::CreateEditMenu() {
    QMenu* edit = AddTopMenu("miEdit", "&Edit");
    QAction* del = edit->addAction("&Delete", QKeySequence(Qt::Key_Delete), this,
                                   [this] { RunCommand([this] { miDeleteClick(); }); });
    del->setObjectName("miDelete");
    edit->addSeparator();
    QAction* front = edit->addAction("Bring to &front", this, [this] {
        RunCommand([this] { engineDesktop_->BringSelectionToFront(); });
    });
    front->setObjectName("miBringToFront");
    QAction* back = edit->addAction("Send to &back", this, [this] {
        RunCommand([this] { engineDesktop_->SendSelectionToBack(); });
    });
    back->setObjectName("miSendToBack");
    AddLayerMenu(edit, "menuItemSetLayer", editLayerItems_);
    for (QAction* item : editLayerItems_) item->setCheckable(false);
    edit->addSeparator();
    QAction* all = edit->addAction("Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_A), this,
                                   [this] { RunCommand([this] { miSelectAllClick(); }); });
    all->setObjectName("miSelectAll");
}

void TformFlarewave::CreateContextMenu() {
    pmContext_ = new QMenu(this);
    pmContext_->setObjectName("pmContext");
    // Scenes and programs come with their own windows; until then these two stay disabled.
    miContextExclude_ = pmContext_->addAction("&Exclude Module From Fade Time");
    miContextExclude_->setObjectName("miContextExcludeModuleFromFadeTime");
    miContextExclude_->setCheckable(true);
    connect(miContextExclude_, &QAction::triggered, this, [this](bool checked) {
        if (fw::TModule* m = engineDesktop_->ContextModule) m->ExcludeFromFadeTime = checked;
    });
    miContextApplyToAll_ = pmContext_->addAction("Apply to &All Scenes in Current Program");
    miContextApplyToAll_->setObjectName("miContextApplytoAllScenesinCurrentProgram");
    miContextApplyToAll_->setEnabled(false);
    QAction* color = pmContext_->addAction("Set &Module Color", this, [this] {
        RunCommand([this] { miContextSetModuleColorClick(); });
    });
    color->setObjectName("miContextSetModuleColor");
    pmContext_->addSeparator();
    QAction* del = pmContext_->addAction("&Delete", this, [this] { RunCommand([this] { miDeleteClick(); }); });
    del->setObjectName("miContextDelete");
    pmContext_->addSeparator();
    QAction* front = pmContext_->addAction("Bring to &front", this, [this] {
        RunCommand([this] { engineDesktop_->BringSelectionToFront(); });
    });
    front->setObjectName("miContextBringToFront");
    QAction* back = pmContext_->addAction("Send to &back", this, [this] {
        RunCommand([this] { engineDesktop_->SendSelectionToBack(); });
    });
    back->setObjectName("miContextSendToBack");
    AddLayerMenu(pmContext_, "menuItemContextSetLayer", contextLayerItems_);
}

void TformFlarewave::CreatePopupMenu() {
    pmPopup_ = new QMenu(this);
    pmPopup_->setObjectName("pmPopup");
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
        auto* popupGroup = new QMenu(Local(group.Caption), pmPopup_);
        pmPopup_->insertMenu(popupSectionEnd, popupGroup);
        for (const fw::TMenuEntry& entry : group.Items) {
            AddModuleAction(mainGroup, entry, false);
            AddModuleAction(popupGroup, entry, true);
        }
    }
    mainMenu->menuAction()->setVisible(!groups.empty());
}

void TformFlarewave::FillFileMenu(QMenu* mainMenu, QMenu* popupMenu, const fw::TFileMenu& items) {
    for (const fw::TMenuEntry& entry : items.Main) AddModuleAction(mainMenu, entry, false);
    for (const fw::TMenuEntry& entry : items.Popup) AddModuleAction(popupMenu, entry, true);
    mainMenu->menuAction()->setVisible(!items.Main.empty());
    popupMenu->menuAction()->setVisible(!items.Popup.empty());
}

void TformFlarewave::FillExtensionMenus() {
    const fw::TExtensionMenus& menus = catalog_->Menus();
    FillCategory(miInput_, miInputEnd_, menus.Category(fw::MenuCategory::Input));
    FillCategory(miProcess_, miProcessEnd_, menus.Category(fw::MenuCategory::Process));
    FillCategory(miOutput_, miOutputEnd_, menus.Category(fw::MenuCategory::Output));
    FillFileMenu(miComponents_, miPopupComponents_, menus.Components);
    FillFileMenu(miDLOP_, miPopupDLOP_, menus.Dlop);
    FillFileMenu(miLUA_, miPopupLUA_, menus.Lua);
}

void TformFlarewave::ReportCatalogOverflow() {
    if (catalog_->OverflowCount() == 0) return;
    ShowException(fw::Exception(std::to_string(catalog_->OverflowCount()) +
                                " extension files were left out: the catalog holds at most " +
                                std::to_string(fw::TCatalog::Capacity) +
                                " entries. Run \"flarewave-cli catalog\" to see which."));
}

void TformFlarewave::CreateForms() {
    formAbout_ = new TformAbout(this);
    formProgramManager_ = new TformProgramManager(this);
    // While the main window closes, Qt closes its tool windows too: that is no user command.
    formProgramManager_->SetCloseCommand([this] {
        if (!closing_) RunCommand([this] { miProgramManagerClick(); });
        return !closing_;
    });
    formSceneManager_ = new TformSceneManager(this);
    formSceneManager_->SetCloseCommand([this] {
        if (!closing_) RunCommand([this] { miSceneManagerClick(); });
        return !closing_;
    });
    formConfiguration_ = new TformConfiguration(this);
    formPasteArray_ = new TformPasteArray(this);
    formDLOP_ = new TformDLOP(this);
}

void TformFlarewave::StartUp(const std::vector<std::string>& args) {
    ApplyManagerWindow(miProgramManager_, formProgramManager_, settings_.ProgramManager);
    ApplyManagerWindow(miSceneManager_, formSceneManager_, settings_.SceneManager);

    fw::TCommandLine commandLine = fw::ParseCommandLine(args, catalog_->ProgramFolder());
    if (commandLine.Minimized || settings_.StartMinimized) setWindowState(windowState() | Qt::WindowMinimized);
    NewDesktop();
    if (!commandLine.DesktopFile.empty() && fw::FileExists(commandLine.DesktopFile))
        ShowException(fw::Exception("Cannot open \"" + commandLine.DesktopFile +
                                    "\": this version cannot read desktop files yet."));
}

void TformFlarewave::NewDesktop() {
    fw::TStoppedClock stop(this);
    engineDesktop_->SuspendPaint();
    struct Resume {
        fw::TDesktop& d;
        ~Resume() { d.ResumePaint(); }
    } resume{*engineDesktop_};
    engineDesktop_->Clear();
    currentFile_.clear();
    setWindowTitle("Flarewave");
}

void TformFlarewave::RunCommand(const std::function<void()>& command) {
    try {
        command();
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TformFlarewave::ShowException(const std::exception& error) {
    if (!settings_.StatusBar) miStatusBarClick();
    auto* own = dynamic_cast<const fw::Exception*>(&error);
    statusBar_->SetPanelText(0, QString(own ? own->ClassName() : "Exception") + ": " + Local(error.what()));
}

void TformFlarewave::miModuleClick(int external, bool fromPopup) {
    const fw::TExternal& entry = catalog_->External(external);
    std::string id = engineDesktop_->NewModuleId();
    if (fromPopup) {
        QPoint at = desktop_->PopupPoint();
        engineDesktop_->AddModule(at.y(), true, id, entry.FileName, at.x());
        return;
    }
    // From the main menu the module follows the mouse, hidden, until it is dropped.
    fw::TModule& module = engineDesktop_->AddModule(10, false, id, entry.FileName, 300);
    if (module.Kind() == fw::ekDLOP) activateWindow();
    desktop_->BeginModuleDrag(module, QPoint(0, 0));
}

void TformFlarewave::miPauseClick() {
    clock_->TogglePause();
    miPause_->setChecked(clock_->Paused());
}

void TformFlarewave::menuItemTraceClick() {
    menuItemTrace_->setChecked(!menuItemTrace_->isChecked());
    if (formTrace_) {
        statusBar_->SetPanelText(0, "");
        engineDesktop_->Trace = nullptr;
        formTrace_->deleteLater();
        formTrace_ = nullptr;
    }
    if (!menuItemTrace_->isChecked()) return;
    formTrace_ = new TformTrace(
        this, [this](const QString& text) { statusBar_->SetPanelText(0, text); },
        [this] { QTimer::singleShot(0, this, [this] { RunCommand([this] { menuItemTraceClick(); }); }); });
    engineDesktop_->Trace = formTrace_;
    formTrace_->show();
}

bool TformFlarewave::Locked() const { return settings_.Lock; }

void TformFlarewave::ShowPinStatus(const fw::TConnector* pin) {
    if (!pin) {
        for (int panel : {2, 3, 4}) statusBar_->SetPanelText(panel, "");
        return;
    }
    statusBar_->SetPanelText(3, Local(pin->Hint()));
    statusBar_->SetPanelText(4, Local(pin->Owner().Name()).trimmed());
    statusBar_->SetPanelText(2, QString::fromStdString(pin->StatusText()));
}

void TformFlarewave::OpenContextMenu(fw::TModule& module, const QPoint& globalPos) {
    bool scenes = module.TakesPartInScenes();
    miContextExclude_->setVisible(scenes);
    miContextApplyToAll_->setVisible(scenes);
    miContextExclude_->setChecked(module.ExcludeFromFadeTime);
    for (QAction* item : contextLayerItems_) item->setChecked(false);
    for (fw::TModule* selected : engineDesktop_->Selection())
        contextLayerItems_[static_cast<size_t>(selected->Layer())]->setChecked(true);
    pmContext_->popup(globalPos);
}

void TformFlarewave::OpenPopupMenu(const QPoint& globalPos) { pmPopup_->popup(globalPos); }

void TformFlarewave::SettingsClicked(fw::TModule& module) {
    throw fw::Exception("The settings of \"" + module.GetTitle() + "\" cannot be opened: this version has no details window yet.");
}

void TformFlarewave::ShowMessage(const std::string& caption, const std::string& text) {
    QMessageBox box(caption == "Error" ? QMessageBox::Critical : QMessageBox::Information, Local(caption), Local(text),
                    QMessageBox::Ok, this);
    box.exec();
}

bool TformFlarewave::PickDlop(const std::vector<std::string>& dlops, std::string& chosen) {
    return formDLOP_ && formDLOP_->Pick(dlops, chosen);
}

void TformFlarewave::DeleteModule(fw::TModule& module) {
    fw::TStoppedClock stop(this);
    engineDesktop_->SuspendPaint();
    struct Resume {
        fw::TDesktop& d;
        ~Resume() { d.ResumePaint(); }
    } resume{*engineDesktop_};
    engineDesktop_->DestroyModule(module);
}

void TformFlarewave::miDeleteClick() {
    if (settings_.Lock || engineDesktop_->Selection().empty()) return;
    auto answer = QMessageBox::question(this, "Confirmation",
                                        "This will permanently delete all selected modules.\r\n"
                                        "All programs will also be saved.\r\n"
                                        "Are you sure?");
    if (answer != QMessageBox::Yes) return;
    engineDesktop_->DeleteSelection([this](fw::TModule& m) { DeleteModule(m); });
}

void TformFlarewave::miSelectAllClick() {
    if (!settings_.Lock) engineDesktop_->SelectAll(true);
}

void TformFlarewave::SetSelectionLayer(int layer) {
    if (!settings_.Lock) engineDesktop_->SetSelectionLayer(layer);
}

void TformFlarewave::miContextSetModuleColorClick() {
    QColorDialog dialog(this);
    fw::TColor start = engineDesktop_->SelectionColor();
    QColor face = palette().color(QPalette::Button);
    dialog.setCustomColor(0, face);
    dialog.setCurrentColor(start == fw::clBtnFace ? face : QColor(fw::RedOf(start), fw::GreenOf(start), fw::BlueOf(start)));
    if (dialog.exec() != QDialog::Accepted) return;
    QColor chosen = dialog.selectedColor();
    engineDesktop_->SetSelectionColor(fw::Rgb(chosen.red(), chosen.green(), chosen.blue()));
}

void TformFlarewave::miStatusBarClick() {
    settings_.StatusBar = !settings_.StatusBar;
    miStatusBar_->setChecked(settings_.StatusBar);
    statusBar_->setVisible(settings_.StatusBar);
}

void TformFlarewave::ApplyManagerWindow(QAction* item, QWidget* window, bool shown) {
    item->setChecked(shown);
    window->setVisible(shown);
}

void TformFlarewave::miProgramManagerClick() {
    settings_.ProgramManager = !settings_.ProgramManager;
    ApplyManagerWindow(miProgramManager_, formProgramManager_, settings_.ProgramManager);
}

void TformFlarewave::miSceneManagerClick() {
    settings_.SceneManager = !settings_.SceneManager;
    ApplyManagerWindow(miSceneManager_, formSceneManager_, settings_.SceneManager);
}

bool TformFlarewave::eventFilter(QObject* watched, QEvent* event) {
    bool press = event->type() == QEvent::KeyPress, release = event->type() == QEvent::KeyRelease;
    if ((press || release) && watched->isWidgetType()) {
        // A key event travels up the parents: take it once, where it was first delivered.
        QWidget* focus = QApplication::focusWidget();
        auto* widget = static_cast<QWidget*>(watched);
        bool first = focus ? widget == focus : widget->isWindow();
        if (first && !KeepsKeysToItself(focus)) {
            TModuleKey key = TranslateKey(*static_cast<QKeyEvent*>(event), release);
            if (key.key) RunCommand([&] { engineDesktop_->ForwardKey(key.key, key.keyData); });
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TformFlarewave::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) host_->IsMinimized = isMinimized();
    QMainWindow::changeEvent(event);
}

void TformFlarewave::closeEvent(QCloseEvent* event) {
    closing_ = true;
    // The clock stops for good; the desktop is emptied first, so every module's destroy runs
    // before its library's finish.
    clock_->stopTimer();
    engineDesktop_->SuspendPaint();
    engineDesktop_->Clear();
    currentFile_.clear();
    catalog_->UnloadLibraries();
    QMainWindow::closeEvent(event);
    emit Closed();
}
