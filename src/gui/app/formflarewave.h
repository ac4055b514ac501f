#pragma once
// The main window: menus, desktop, status bar, and the commands that act on them.

#include <QMainWindow>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/catalog.h"

namespace fw {
class TFlarewaveSettings;
}

class QAction;
class QMenu;
class TDesktopView;
class TStatusPanels;
class TformAbout;
class TformProgramManager;
class TformSceneManager;
class TformConfiguration;
class TformPasteArray;
class TformDLOP;

class TformFlarewave : public QMainWindow {
    Q_OBJECT
public:
    // Scans the extensions of programFolder into the catalog and the menus, reporting to
    // progress (the splash window, or null).
    TformFlarewave(fw::TFlarewaveSettings& settings, const std::string& programFolder,
                   fw::ILoadProgress* progress);
    ~TformFlarewave() override;

    // The windows around the main window, created in this order after it.
    void CreateForms();
    // Shows the manager windows, reads the command line and opens the first desktop.
    void StartUp(const std::vector<std::string>& args);

    // Runs a command; an error it raises is shown in the status bar.
    void RunCommand(const std::function<void()>& command);
    void ShowException(const std::exception& error);

    void miModuleClick(int external, bool fromPopup);
    void miStatusBarClick();
    void miProgramManagerClick();
    void miSceneManagerClick();
    void NewDesktop();

    const fw::TCatalog& Catalog() const { return *catalog_; }
    TDesktopView* Desktop() const { return desktop_; }
    QMenu* PopupMenu() const { return pmPopup_; }
    TStatusPanels* StatusPanels() const { return statusBar_; }
    TformProgramManager* ProgramManager() const { return formProgramManager_; }
    TformSceneManager* SceneManager() const { return formSceneManager_; }

signals:
    // The window has closed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMainMenu();
    void CreatePopupMenu();
    void FillExtensionMenus();
    QMenu* AddTopMenu(const char* name, const char* caption);
    QAction* AddModuleAction(QMenu* menu, const fw::TMenuEntry& entry, bool fromPopup);
    void FillCategory(QMenu* mainMenu, QAction* popupSectionEnd, const std::vector<fw::TMenuGroup>& groups);
    void FillFileMenu(QMenu* mainMenu, QMenu* popupMenu, const fw::TFileMenu& items);
    void ReportCatalogOverflow();
    void ApplyManagerWindow(QAction* item, QWidget* window, bool shown);

    fw::TFlarewaveSettings& settings_;
    std::unique_ptr<fw::TCatalog> catalog_;
    std::string currentFile_;
    bool closing_ = false;

    TDesktopView* desktop_ = nullptr;
    TStatusPanels* statusBar_ = nullptr;
    QMenu* pmPopup_ = nullptr;
    QMenu* miInput_ = nullptr;
    QMenu* miProcess_ = nullptr;
    QMenu* miOutput_ = nullptr;
    QMenu* miComponents_ = nullptr;
    QMenu* miDLOP_ = nullptr;
    QMenu* miLUA_ = nullptr;
    QAction* miInputEnd_ = nullptr;
    QAction* miProcessEnd_ = nullptr;
    QAction* miOutputEnd_ = nullptr;
    QMenu* miPopupComponents_ = nullptr;
    QMenu* miPopupDLOP_ = nullptr;
    QMenu* miPopupLUA_ = nullptr;
    QAction* miStatusBar_ = nullptr;
    QAction* miProgramManager_ = nullptr;
    QAction* miSceneManager_ = nullptr;

    TformAbout* formAbout_ = nullptr;
    TformProgramManager* formProgramManager_ = nullptr;
    TformSceneManager* formSceneManager_ = nullptr;
    TformConfiguration* formConfiguration_ = nullptr;
    TformPasteArray* formPasteArray_ = nullptr;
    TformDLOP* formDLOP_ = nullptr;
};
