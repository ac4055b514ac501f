#include "gui/app/formflarewave.h"

#include <QCloseEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QColorDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "engine/app/commandline.h"
#include "engine/app/errors.h"
#include "engine/app/session.h"
#include "engine/desktop/clipboard.h"
#include "engine/app/settings.h"
#include "engine/app/utils.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/app/formtrace.h"
#include "gui/app/keys.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/clipboardport.h"
#include "gui/desktop/desktopview.h"
#include "gui/hardware/formconfiguration.h"
#include "gui/kinds/formdlop.h"
#include "gui/scenes/formprogrammanager.h"
#include "gui/scenes/formscenemanager.h"
#include "gui/scenes/scenequestions.h"
#include "gui/ui/formabout.h"
#include "gui/ui/formdetails.h"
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
    : settings_(settings) {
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

    tLoad_ = new QTimer(this);
    tLoad_->setObjectName("tLoad");
    tLoad_->setSingleShot(true);
    session_ = std::make_unique<fw::TSession>(settings_, programFolder, fw::TSessionPorts{*this, *this, desktop_, this});
    desktop_->SetDesktop(&session_->Desktop());
    clipboard_ = std::make_unique<TClipboardPort>();
    Document().SaveCommand = [this] { return SaveCurrentDesktop(); };
    Document().FileChanged = [this] { UpdateCaption(); };

    session_->Catalog().Discover(progress);
    FillExtensionMenus();
    // The Lua runtime and the companion programs are loaded here once those parts exist.

    resize(777, 560);
    ApplyLoadedSetting([this] { miAlwaysFinishFadesClick(); });
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer)
        ApplyLoadedSetting([this, layer] { ShowLayerClick(layer); });
    ApplyLoadedSetting([this] { miStatusBarClick(); });
    fw::QueryClockFrequency();
    ReportCatalogOverflow();

    connect(tLoad_, &QTimer::timeout, this, [this] { RunCommand([this] { Ticks().LoadTimerFired(); }); });
    // The show goes on: an error in a tick is shown and the clock keeps running.
    Clock().SetErrorReporter([this](const std::exception& error) { ShowException(error); });
    Clock().startTimer();
    qApp->installEventFilter(new TKeyForwarder(
        [this](uint32_t key, int32_t keyData) { RunCommand([&] { EngineDesktop().ForwardKey(key, keyData); }); }, this));
}

TformFlarewave::~TformFlarewave() {
    // The manager windows outlive the session as children of this window: let go first.
    if (formSceneManager_) formSceneManager_->Unbind();
    if (formProgramManager_) formProgramManager_->Unbind();
}

bool TformFlarewave::Confirm(std::initializer_list<const char*> lines) {
    QStringList text;
    for (const char* line : lines) text << line;
    return QMessageBox::question(this, "Confirmation", text.join("\r\n")) == QMessageBox::Yes;
}

void TformFlarewave::WakeMainThread() {
    QMetaObject::invokeMethod(this, [this] { Clock().RunPendingTick(); }, Qt::QueuedConnection);
}

void TformFlarewave::Arm(int intervalMs) { tLoad_->start(intervalMs); }


QMenu* TformFlarewave::AddTopMenu(const char* name, const char* caption) {
    QMenu* menu = menuBar()->addMenu(caption);
    menu->setObjectName(name);
    return menu;
}

void TformFlarewave::CreateMainMenu() {
    menuBar()->setObjectName("mmFlarewave");
    CreateFileMenu();
    CreateEditMenu();
    CreateSceneShortcuts();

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

    // Layers set from the module menus must be reachable again: the show-layer toggles.
    QMenu* layers = AddTopMenu("miLayer", "&Layer");
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer) {
        QAction* item = layers->addAction(QString("Show Layer &%1").arg(layer), this, [this, layer] {
            RunCommand([this, layer] { ShowLayerClick(layer); });
        });
        item->setObjectName(layer == 0 ? QString("miShowLayer0") : QString("menuItemShowLayer%1").arg(layer));
        item->setCheckable(true);
        showLayerItems_.push_back(item);
    }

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
    miAlwaysFinishFades_ = tools->addAction("Always Finish &Fades", this,
                                            [this] { RunCommand([this] { miAlwaysFinishFadesClick(); }); });
    miAlwaysFinishFades_->setObjectName("miAlwaysFinishFades");
    miAlwaysFinishFades_->setCheckable(true);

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

void TformFlarewave::CreateFileMenu() {
    QMenu* file = AddTopMenu("miFile", "&File");
    auto add = [&](const char* caption, const char* name, QKeySequence key, std::function<void()> command) {
        QAction* item = file->addAction(caption, key, this, [this, command] { RunCommand(command); });
        item->setObjectName(name);
        return item;
    };
    const QString filter = "Flarewave files (*.fwd)", xmlFilter = "XML Files (*.xml)";
    add("&New", "miNew", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewDesktop(); });
    add("&Open...", "miOpen", QKeySequence(Qt::CTRL | Qt::Key_O), [this, filter] {
        QString file = QFileDialog::getOpenFileName(this, "Open", lastFolder_, filter);
        if (file.isEmpty()) return;
        lastFolder_ = QFileInfo(file).absolutePath();
        OpenDesktop(file.toLocal8Bit().toStdString());
    });
    add("&Save", "miSave", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveCurrentDesktop(); });
    add("Save &As...", "miSaveAs", {}, [this] { SaveDesktopAs(); });
    file->addSeparator();
    add("Open from &XML...", "menuItemOpenFromXML", {}, [this, xmlFilter] {
        QString file = QFileDialog::getOpenFileName(this, "Open from XML", lastFolder_, xmlFilter);
        if (!file.isEmpty()) OpenDesktopXml(file.toLocal8Bit().toStdString());
    })->setVisible(false);
    add("Save to X&ML...", "menuItemSaveToXML", {}, [this, xmlFilter] {
        QFileDialog dialog(this, "Save to XML", lastFolder_, xmlFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("xml");
        if (dialog.exec() == QDialog::Accepted) SaveDesktopXml(dialog.selectedFiles().value(0).toLocal8Bit().toStdString());
    })->setVisible(false);
    file->addSeparator();
    QAction* exit = file->addAction("E&xit", this, &QWidget::close);
    exit->setObjectName("miExit");
}

void TformFlarewave::CreateSceneShortcuts() {
    // A menu of its own that is never shown: only its shortcuts act.
    auto add = [&](const char* caption, const char* name, Qt::Key key, std::function<void()> command) {
        auto* item = new QAction(caption, this);
        item->setObjectName(name);
        item->setShortcut(QKeySequence(key));
        item->setShortcutContext(Qt::ApplicationShortcut); // also while a manager window has the focus
        connect(item, &QAction::triggered, this, [this, command] { RunCommand(command); });
        addAction(item);
    };
    add("New", "miSceneNew", Qt::Key_F2, [this] { formSceneManager_->tbAddClick(); });
    add("Store", "miSceneStore", Qt::Key_F3, [this] { formSceneManager_->tbStoreClick(); });
    add("Recall", "miSceneRecall", Qt::Key_F4, [this] { formSceneManager_->tbRecallClick(); });
}

void TformFlarewave::CreateEditMenu() {
    QMenu* edit = AddTopMenu("miEdit", "&Edit");
    auto add = [&](const char* caption, const char* name, QKeySequence key, std::function<void()> command) {
        QAction* item = edit->addAction(caption, key, this, [this, command] { RunCommand(command); });
        item->setObjectName(name);
        return item;
    };
    add("Cu&t", "miCut", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { miCutClick(); });
    add("&Copy", "miCopy", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { miCopyClick(); });
    add("&Paste", "miPaste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { miPasteClick(); });
    add("Paste &array", "miPasteArray", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), [this] { miPasteArrayClick(); });
    QAction* del = edit->addAction("&Delete", QKeySequence(Qt::Key_Delete), this,
                                   [this] { RunCommand([this] { miDeleteClick(); }); });
    del->setObjectName("miDelete");
    edit->addSeparator();
    QAction* front = edit->addAction("Bring to &front", this, [this] {
        RunCommand([this] { EngineDesktop().BringSelectionToFront(); });
    });
    front->setObjectName("miBringToFront");
    QAction* back = edit->addAction("Send to &back", this, [this] {
        RunCommand([this] { EngineDesktop().SendSelectionToBack(); });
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
    miContextExclude_ = pmContext_->addAction("&Exclude Module From Fade Time");
    miContextExclude_->setObjectName("miContextExcludeModuleFromFadeTime");
    miContextExclude_->setCheckable(true);
    connect(miContextExclude_, &QAction::triggered, this, [this](bool checked) {
        if (fw::TModule* m = EngineDesktop().ContextModule) m->ExcludeFromFadeTime = checked;
    });
    miContextApplyToAll_ = pmContext_->addAction("Apply to &All Scenes in Current Program");
    miContextApplyToAll_->setObjectName("miContextApplytoAllScenesinCurrentProgram");
    connect(miContextApplyToAll_, &QAction::triggered, this, [this] {
        RunCommand([this] {
            if (fw::TModule* m = EngineDesktop().ContextModule) Document().Scenes().ApplyModuleToAllScenes(*m);
        });
    });
    QAction* color = pmContext_->addAction("Set &Module Color", this, [this] {
        RunCommand([this] { miContextSetModuleColorClick(); });
    });
    color->setObjectName("miContextSetModuleColor");
    pmContext_->addSeparator();
    QAction* cut = pmContext_->addAction("Cu&t", this, [this] { RunCommand([this] { miCutClick(); }); });
    cut->setObjectName("miContextCut");
    QAction* copy = pmContext_->addAction("&Copy", this, [this] { RunCommand([this] { miCopyClick(); }); });
    copy->setObjectName("miContextCopy");
    QAction* del = pmContext_->addAction("&Delete", this, [this] { RunCommand([this] { miDeleteClick(); }); });
    del->setObjectName("miContextDelete");
    pmContext_->addSeparator();
    QAction* front = pmContext_->addAction("Bring to &front", this, [this] {
        RunCommand([this] { EngineDesktop().BringSelectionToFront(); });
    });
    front->setObjectName("miContextBringToFront");
    QAction* back = pmContext_->addAction("Send to &back", this, [this] {
        RunCommand([this] { EngineDesktop().SendSelectionToBack(); });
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
        if (!closing_) RunCommand([this] { miProgramManagerClick(); });
        return !closing_;
    });
    formSceneManager_ = new TformSceneManager(this);
    formSceneManager_->SetCloseCommand([this] {
        if (!closing_) RunCommand([this] { miSceneManagerClick(); });
        return !closing_;
    });
    formProgramManager_->Bind(Document().Programs());
    formSceneManager_->Bind(Document().Scenes());
    auto runner = [this](const std::function<void()>& command) { RunCommand(command); };
    formProgramManager_->SetCommandRunner(runner);
    formSceneManager_->SetCommandRunner(runner);
    sceneQuestions_ = std::make_unique<TSceneQuestions>(this);
    Document().Programs().SetQuestions(sceneQuestions_.get());
    formConfiguration_ = new TformConfiguration(this);
    formPasteArray_ = new TformPasteArray(this);
    formDLOP_ = new TformDLOP(this);
}

void TformFlarewave::PlaceWindows() {
    // The main window in the middle of the screen, the two managers beside it, so neither
    // covers the desktop when the program starts; on a narrow screen the main window gives way.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    // Room beside it only for the managers that will be shown.
    int managersWidth = std::max(settings_.ProgramManager ? formProgramManager_->frameGeometry().width() : 0,
                                 settings_.SceneManager ? formSceneManager_->frameGeometry().width() : 0);
    const int gap = managersWidth > 0 ? 8 : 0;
    int room = area.width() - managersWidth - gap;
    if (frameGeometry().width() > room) resize(std::max(room, 400), height());
    QRect frame(QPoint(0, 0), frameGeometry().size());
    frame.moveCenter(area.center());
    if (frame.right() + gap + managersWidth > area.right())
        frame.moveLeft(std::max(area.left(), area.right() - managersWidth - gap - frame.width()));
    move(frame.topLeft());
    int left = std::min(frame.right() + gap, area.right() - managersWidth);
    formProgramManager_->move(left, frame.top());
    formSceneManager_->move(left, frame.top() + formProgramManager_->frameGeometry().height() + gap);
}

void TformFlarewave::StartUp(const std::vector<std::string>& args) {
    PlaceWindows();
    ApplyManagerWindow(miProgramManager_, formProgramManager_, settings_.ProgramManager);
    ApplyManagerWindow(miSceneManager_, formSceneManager_, settings_.SceneManager);

    fw::TCommandLine commandLine = fw::ParseCommandLine(args, session_->Catalog().ProgramFolder());
    if (commandLine.Minimized || settings_.StartMinimized) setWindowState(windowState() | Qt::WindowMinimized);
    if (!commandLine.DesktopFile.empty() && fw::FileExists(commandLine.DesktopFile))
        RunCommand([&] { OpenDesktop(commandLine.DesktopFile); });
    else
        NewDesktop();
}

void TformFlarewave::NewDesktop() { Document().NewDesktop(); }

void TformFlarewave::UpdateCaption() {
    std::string file = Document().CurrentFile();
    setWindowTitle(file.empty() ? QString("Flarewave") : "Flarewave - " + Local(fw::NameOf(file)));
}

void TformFlarewave::OpenDesktop(const std::string& file) { Document().OpenDesktop(file); }

void TformFlarewave::SaveDesktop(const std::string& file) { Document().SaveDesktop(file); }

bool TformFlarewave::SaveCurrentDesktop() {
    std::string file = Document().CurrentFile();
    if (file.empty()) return SaveDesktopAs();
    SaveDesktop(file);
    return true;
}

bool TformFlarewave::SaveDesktopAs() {
    QFileDialog dialog(this, "Save As", lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_,
                       "Flarewave files (*.fwd)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("fwd");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QString file = dialog.selectedFiles().front();
    lastFolder_ = QFileInfo(file).absolutePath();
    SaveDesktop(file.toLocal8Bit().toStdString());
    return true;
}

void TformFlarewave::OpenDesktopXml(const std::string& file) { Document().OpenDesktopXml(file); }

void TformFlarewave::SaveDesktopXml(const std::string& file) { Document().SaveDesktopXml(file); }

void TformFlarewave::miCutClick() {
    if (settings_.Lock || EngineDesktop().Selection().empty()) return;
    if (!Confirm({"Although the modules and connections could be recovered ",
                  "using the clipboard, this may delete the scene data.", "All programs will also be saved.",
                  "Are you sure?"}))
        return;
    fw::CutSelection(EngineDesktop(), *clipboard_, [this](fw::TModule& m) { DeleteModule(m); });
}

void TformFlarewave::miCopyClick() {
    if (!settings_.Lock) fw::CopySelection(EngineDesktop(), *clipboard_);
}

void TformFlarewave::DragPastedModules() {
    fw::TDesktop& desktop = EngineDesktop();
    if (desktop.Selection().empty()) return;
    // The pasted group follows the mouse, hidden, until the user drops it.
    desktop.SetSelectionVisible(false);
    desktop_->BeginModuleDrag(*desktop.Selection().front(), QPoint(0, 0));
}

void TformFlarewave::miPasteClick() {
    if (settings_.Lock) return;
    desktop_->DropPlaced(); // a group pasted before lands first
    EngineDesktop().SelectAll(false);
    fw::PasteFromClipboard(EngineDesktop(), *clipboard_, 0, 0);
    DragPastedModules();
}

void TformFlarewave::miPasteArrayClick() {
    if (settings_.Lock) return;
    desktop_->DropPlaced();
    int result = formPasteArray_->exec();
    if (result == TformPasteArray::Cancel) return;
    fw::PasteArray(EngineDesktop(), *clipboard_, formPasteArray_->Count(), formPasteArray_->Distance(),
                   result == TformPasteArray::Horizontal ? fw::TPasteDirection::Horizontal
                                                        : fw::TPasteDirection::Vertical);
    DragPastedModules();
}

void TformFlarewave::ShowLayerClick(int layer) {
    bool& shown = settings_.ShowLayer[static_cast<size_t>(layer)];
    shown = !shown;
    showLayerItems_[static_cast<size_t>(layer)]->setChecked(shown);
    EngineDesktop().ApplyLayerVisibility();
}

void TformFlarewave::miAlwaysFinishFadesClick() {
    settings_.AlwaysFinishFades = !settings_.AlwaysFinishFades;
    miAlwaysFinishFades_->setChecked(settings_.AlwaysFinishFades);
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
    const fw::TExternal& entry = session_->Catalog().External(external);
    desktop_->DropPlaced();
    std::string id = EngineDesktop().NewModuleId();
    if (fromPopup) {
        QPoint at = desktop_->PopupPoint();
        EngineDesktop().AddModule(at.y(), true, id, entry.FileName, at.x());
        return;
    }
    // From the main menu the module follows the mouse, hidden, until it is dropped.
    fw::TModule& module = EngineDesktop().AddModule(10, false, id, entry.FileName, 300);
    if (module.Kind() == fw::ekDLOP) activateWindow();
    desktop_->BeginModuleDrag(module, QPoint(0, 0));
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
    for (fw::TModule* selected : EngineDesktop().Selection())
        contextLayerItems_[static_cast<size_t>(selected->Layer())]->setChecked(true);
    pmContext_->popup(globalPos);
}

void TformFlarewave::OpenPopupMenu(const QPoint& globalPos) { pmPopup_->popup(globalPos); }

void TformFlarewave::SettingsClicked(fw::TModule& module) {
    // The window that serves the module already; else the first one not pinned; else a new one.
    TformDetails* window = nullptr;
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
        window->SetClosed([this](TformDetails* closed) { std::erase(settingsWindows_, closed); });
        settingsWindows_.push_back(window);
    }
    window->Release();
    window->Serve(module);
    if (module.Kind() == fw::ekDLOP) { // a DLOP shows a window of its own
        window->hide();
        return;
    }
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
    at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - size.width())));
    at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    window.move(at);
}

void TformFlarewave::CloseDetails(fw::TModule& module) {
    auto it = std::find_if(settingsWindows_.begin(), settingsWindows_.end(),
                           [&](TformDetails* w) { return w->Module() == &module; });
    if (it == settingsWindows_.end()) return;
    TformDetails* window = *it;
    settingsWindows_.erase(it);
    delete window; // takes the view from the module
}

void TformFlarewave::CloseModuleWindows() {
    std::vector<TformDetails*> windows;
    windows.swap(settingsWindows_);
    for (TformDetails* window : windows) delete window;
}

void TformFlarewave::RemovePlaced(const std::vector<fw::TModule*>& modules) {
    RunCommand([&] {
        for (fw::TModule* m : modules) DeleteModule(*m);
    });
}

bool TformFlarewave::AskTitle(const QString& current, QString& answer) {
    bool ok = false;
    answer = QInputDialog::getText(this, "Module Title", "Please enter a new title for the selected module:",
                                   QLineEdit::Normal, current, &ok);
    return ok;
}

void TformFlarewave::ShowMessage(const std::string& caption, const std::string& text) {
    QMessageBox box(caption == "Error" ? QMessageBox::Critical : QMessageBox::Information, Local(caption), Local(text),
                    QMessageBox::Ok, this);
    box.exec();
}

bool TformFlarewave::PickDlop(const std::vector<std::string>& dlops, std::string& chosen) {
    return formDLOP_ && formDLOP_->Pick(dlops, chosen);
}

void TformFlarewave::DeleteModule(fw::TModule& module) { Document().DeleteModule(module); }

void TformFlarewave::miDeleteClick() {
    if (settings_.Lock || EngineDesktop().Selection().empty()) return;
    auto answer = QMessageBox::question(this, "Confirmation",
                                        "This will permanently delete all selected modules.\r\n"
                                        "All programs will also be saved.\r\n"
                                        "Are you sure?");
    if (answer != QMessageBox::Yes) return;
    EngineDesktop().DeleteSelection([this](fw::TModule& m) { DeleteModule(m); });
}

void TformFlarewave::miSelectAllClick() {
    if (!settings_.Lock) EngineDesktop().SelectAll(true);
}

void TformFlarewave::SetSelectionLayer(int layer) {
    if (!settings_.Lock) EngineDesktop().SetSelectionLayer(layer);
}

void TformFlarewave::miContextSetModuleColorClick() {
    QColorDialog dialog(this);
    fw::TColor start = EngineDesktop().SelectionColor();
    QColor face = palette().color(QPalette::Button);
    dialog.setCustomColor(0, face);
    dialog.setCurrentColor(start == fw::clBtnFace ? face : QColor(fw::RedOf(start), fw::GreenOf(start), fw::BlueOf(start)));
    if (dialog.exec() != QDialog::Accepted) return;
    QColor chosen = dialog.selectedColor();
    EngineDesktop().SetSelectionColor(fw::Rgb(chosen.red(), chosen.green(), chosen.blue()));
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

void TformFlarewave::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) session_->Host().IsMinimized = isMinimized();
    QMainWindow::changeEvent(event);
}

void TformFlarewave::closeEvent(QCloseEvent* event) {
    closing_ = true;
    // The clock stops for good; the desktop is emptied first, so every module's destroy runs
    // before its library's finish.
    Clock().stopTimer();
    desktop_->CancelGesture();
    CloseModuleWindows();
    EngineDesktop().SuspendPaint();
    Document().CloseDesktop();
    session_->Catalog().UnloadLibraries();
    QMainWindow::closeEvent(event);
    emit Closed();
}
