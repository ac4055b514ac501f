#include "gui/app/formflarewave.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>

#include "engine/app/commandline.h"
#include "engine/app/errors.h"
#include "engine/app/settings.h"
#include "engine/app/utils.h"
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
    setCentralWidget(desktop_);
    statusBar_ = new TStatusPanels(this);
    setStatusBar(statusBar_);
    CreateMainMenu();
    CreatePopupMenu();

    catalog_->Discover(progress);
    FillExtensionMenus();
    // The Lua runtime and the companion programs are loaded here once those parts exist.

    resize(777, 560);
    ApplyLoadedSetting([this] { miStatusBarClick(); });
    fw::QueryClockFrequency();
    ReportCatalogOverflow();
}

TformFlarewave::~TformFlarewave() = default;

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

    QMenu* help = AddTopMenu("miHelp", "&Help");
    QAction* about = help->addAction("&About...", this, [this] { formAbout_->exec(); });
    about->setObjectName("miAbout");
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
    desktop_->SetPopupMenu(pmPopup_);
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
    (void)fromPopup;
    throw fw::Exception("\"" + entry.FileName + "\" cannot be placed: this version has no module host yet.");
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

void TformFlarewave::closeEvent(QCloseEvent* event) {
    closing_ = true;
    // The desktop is emptied first, so every module's destroy runs before its library's finish.
    NewDesktop();
    catalog_->UnloadLibraries();
    QMainWindow::closeEvent(event);
    emit Closed();
}
