#pragma once
// The main window: menus, desktop, status bar, and the commands that act on them.

#include <QMainWindow>

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/catalog.h"
#include "engine/app/session.h"
#include "engine/desktop/ports.h"
#include "gui/desktop/desktophost.h"

namespace fw {
class TFlarewaveSettings;
class TDesktop;
class TModule;
}

class QAction;
class QLabel;
class QSlider;
class QMenu;
class TDesktopView;
class TStatusPanels;
class TformAbout;
class TformProgramManager;
class TformSceneManager;
class TformConfiguration;
class TformDmxMonitor;
class TformPasteArray;
class TformDLOP;
class TformTrace;
class TformDetails;
class TClipboardPort;
class TSceneQuestions;
class QTimer;
class QToolBar;
class QUndoStack;
namespace fw {
class TDesktopEdit;
class TRecoveryWriter;
}
class QSystemTrayIcon;

class TformFlarewave : public QMainWindow,
                       public IDesktopHost,
                       public fw::IMainThreadWaker,
                       public fw::ILoadTimer,
                       public fw::IUserPrompts {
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
    void RunCommand(const std::function<void()>& command) override;
    void ShowException(const std::exception& error);

    void miModuleClick(int external, bool fromPopup);
    // The File commands, after their dialogs.
    void OpenDesktop(const std::string& file);
    // False when the save failed (the user was told why) or was cancelled.
    bool SaveDesktop(const std::string& file);
    bool SaveCurrentDesktop();
    bool SaveDesktopAs();
    void OpenDesktopXml(const std::string& file);
    void SaveDesktopXml(const std::string& file);
    void UpdateCaption();
    // The Edit commands; they do nothing while the desktop is locked.
    void miUndoClick();
    void miRedoClick();
    void BringToFront();
    void SendToBack();
    void miCutClick();
    void miCopyClick();
    void miPasteClick();
    void miPasteArrayClick();
    void miAlwaysFinishFadesClick();
    // "Show Layer n": shows or hides the modules of that layer.
    void ShowLayerClick(int layer);
    fw::TDocument& Document() const { return session_->Document(); }
    void miPauseClick();
    void menuItemTraceClick();
    void miDeleteClick();
    void miSelectAllClick();
    void SetSelectionLayer(int layer);
    void miContextSetModuleColorClick();
    // Deletes one module (scenes and programs lose it too once they exist).
    void DeleteModule(fw::TModule& module);

    fw::TProcessingClock& Clock() const { return session_->Clock(); }
    fw::TTickService& Ticks() const { return session_->Ticks(); }
    fw::TDesktop& EngineDesktop() const { return session_->Desktop(); }
    TformTrace* Trace() const { return formTrace_; }
    QMenu* ContextMenu() const { return pmContext_; }

    // IDesktopHost
    bool Locked() const override;
    bool ShowTooltips() const override;
    void ShowPinStatus(const fw::TConnector* pin) override;
    void OpenContextMenu(fw::TModule& module, const QPoint& globalPos) override;
    void OpenPopupMenu(const QPoint& globalPos) override;
    void SettingsClicked(fw::TModule& module) override;
    void CloseDetails(fw::TModule& module) override;
    void RemovePlaced(const std::vector<fw::TModule*>& modules) override;
    bool AskTitle(const QString& current, QString& answer) override;
    // A module fault: its message in the status bar, and a recovery copy at once.
    void ModuleFaulted(fw::TModule& module, const std::string& message) override;
    // The open details windows, in the order they were made.
    const std::vector<TformDetails*>& SettingsWindows() const { return settingsWindows_; }
    // Frees every details window.
    void CloseModuleWindows();

    // fw::IUserPrompts
    void ShowMessage(const std::string& caption, const std::string& text) override;
    bool PickDlop(const std::vector<std::string>& dlops, std::string& chosen) override;
    void NewDesktop();
    void miNewClick();
    void miOpenClick();
    // Before unsaved work is discarded: "Save changes to NAME?" with Save, Don't Save and
    // Cancel. True when the work may go (saved, or not wanted); nothing is asked without changes.
    bool MayDiscardChanges();

    // Undo and redo of desktop edits.
    QUndoStack* UndoStack() const { return undo_; }
    // Runs an edit of the desktop as one undoable step named what (nested edits join the outer
    // one); an error it raises is shown in the status bar.
    void RecordEdit(const char* what, const std::function<void()>& edit) override;
    // An edit whose modules follow the pointer before they land (placing, pasting): the step
    // begins now and ends when they are dropped, or is dropped with them.
    void BeginPlacing(const char* what);
    void PlacedDropped() override;
    // A details window's module may have new settings: they become an undoable step.
    void CommitDetailsSettings();

    // Recovery copies of unsaved work.
    // Writes the recovery copy now (a module fault was caught, or the program is told to end).
    void RecoveryPoint();
    void RemoveRecoveryCopy();
    // A terminate signal: the recovery copy is written and every event loop ends; the program
    // then ends through EndProgram, without a question.
    void Terminate();
    bool Terminating() const { return terminating_; }
    // Stops the clock for good, takes the desktop down and unloads the libraries; once.
    void EndProgram();

    // The View toggles: each flips its setting and applies it.
    void miStatusBarClick();
    void miProgramManagerClick();
    void miSceneManagerClick();
    // Shows or hides the DMX monitor (not kept in the settings: it asks the outputs while it shows).
    void miDmxMonitorClick();
    void miToolBarClick();
    void miPaintUnpoweredLinesClick();
    void miPaintHighlightedLinesClick();
    void miVisualiseDataFlowClick();
    void miVisualiseShadesClick();
    // One of the four value scales; the same one again shows no numbers.
    void DisplayValuesClick(int scale);
    // Always on top, and hints on the desktop.
    void ApplyWindowSettings();
    // "SCROLL" in status panel 1 while Scroll Lock is on.
    void UpdateScrollIndicator();
    // The Tools commands.
    void miConfigurationClick();
    void miLockClick();
    void menuItemStresstestCursorpadClick();
    // The notification area: minimized there with MinimizeToSystemTray, back by a left click.
    bool TrayIconShown() const;
    void RestoreFromTray();

    const fw::TCatalog& Catalog() const { return session_->Catalog(); }
    TDesktopView* Desktop() const { return desktop_; }
    QMenu* PopupMenu() const { return pmPopup_; }
    TStatusPanels* StatusPanels() const { return statusBar_; }
    TformProgramManager* ProgramManager() const { return formProgramManager_; }
    TformSceneManager* SceneManager() const { return formSceneManager_; }
    TformDmxMonitor* DmxMonitor() const { return formDmxMonitor_; }

signals:
    // The window has closed: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // fw::IMainThreadWaker: the clock thread asks for the pending tick.
    void WakeMainThread() override;
    // fw::ILoadTimer
    void Arm(int intervalMs) override;

    void PlaceWindows();
    void MinimizeToTray();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ApplyLoadedSettings();
    void PlaceBeside(QWidget& window, const fw::TModule& module);
    void CreateMainMenu();
    void CreateFileMenu();
    void CreateEditMenu();
    void CreateViewMenu();
    void CreateLayerMenu();
    void CreateToolsMenu();
    void CreateHelpMenu();
    void CreateToolBar();
    // The grand master and blackout: Tools menu items with keys, a slider and a button on the
    // tool bar, a plain-words note in the status bar while either holds the light back.
    void CreateMasterControls(QMenu* tools);
    void AddMasterToToolBar();
    void SetMaster(int percent, bool blackout);
    void ShowMaster();
    // Lock hides the Edit, Layer and extension menus.
    void ApplyLockToMenus();
    void CreateSceneShortcuts();
    // Asks with a Yes/No box captioned "Confirmation"; the lines are joined with CR LF.
    bool Confirm(std::initializer_list<const char*> lines);
    void DragPastedModules();
    void CreateContextMenu();
    QMenu* AddLayerMenu(QMenu* parent, const char* namePrefix, std::vector<QAction*>& items);
    void CreatePopupMenu();
    void FillExtensionMenus();
    QMenu* AddTopMenu(const char* name, const char* caption);
    // A menu item named so that runs its command through RunCommand.
    QAction* AddCommand(QMenu* menu, const char* caption, const char* name, std::function<void()> command,
                        QKeySequence key = {});
    // The same, with a check mark the command sets.
    QAction* AddToggle(QMenu* menu, const char* caption, const char* name, std::function<void()> command,
                       QKeySequence key = {});
    QAction* AddModuleAction(QMenu* menu, const fw::TMenuEntry& entry, bool fromPopup);
    void FillCategory(QMenu* mainMenu, QAction* popupSectionEnd, const std::vector<fw::TMenuGroup>& groups);
    void FillFileMenu(QMenu* mainMenu, QMenu* popupMenu, const fw::TFileMenu& items);
    void ReportCatalogOverflow();
    void ApplyManagerWindow(QAction* item, QWidget* window, bool shown);
    void CreateHistory();
    void PushEdit(std::unique_ptr<fw::TDesktopEdit> edit, const char* what);
    void DesktopReplaced();
    void CheckModified();
    void ForgetServed(TformDetails* window);
    // At start: offers the copies of runs that did not end cleanly; true when one was restored.
    bool OfferRecovery();

    fw::TFlarewaveSettings& settings_;
    std::unique_ptr<fw::TSession> session_;
    std::unique_ptr<TClipboardPort> clipboard_;
    std::unique_ptr<TSceneQuestions> sceneQuestions_;
    QString lastFolder_;
    QTimer* tLoad_ = nullptr;
    bool closing_ = false;
    bool terminating_ = false;
    bool unattended_ = false;

    QUndoStack* undo_ = nullptr;
    std::unique_ptr<fw::TDesktopEdit> recording_;
    std::unique_ptr<fw::TDesktopEdit> placing_;
    const char* placingWhat_ = "";
    // The settings each details window's module had when it was last committed.
    std::vector<std::pair<TformDetails*, std::string>> servedSettings_;
    QTimer* modifiedTimer_ = nullptr;
    bool shownModified_ = false;
    std::unique_ptr<fw::TRecoveryWriter> recovery_;
    QTimer* recoveryTimer_ = nullptr;

    TDesktopView* desktop_ = nullptr;
    TStatusPanels* statusBar_ = nullptr;
    QMenu* pmPopup_ = nullptr;
    QToolBar* toolBar_ = nullptr;
    QSystemTrayIcon* trayIcon_ = nullptr;
    QMenu* miEdit_ = nullptr;
    QMenu* miLayer_ = nullptr;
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
    QAction* miToolBar_ = nullptr;
    QAction* miPaintUnpoweredLines_ = nullptr;
    QAction* miPaintHighlightedLines_ = nullptr;
    QAction* miVisualiseDataFlow_ = nullptr;
    QAction* miVisualiseShades_ = nullptr;
    std::vector<QAction*> miDisplayValues_; // 512, 256, 128, 100
    QAction* miLock_ = nullptr;
    QAction* miUndo_ = nullptr;
    QAction* miRedo_ = nullptr;
    QAction* miProgramManager_ = nullptr;
    QAction* miSceneManager_ = nullptr;
    QAction* miDmxMonitor_ = nullptr;
    QAction* miPause_ = nullptr;
    QAction* miBlackout_ = nullptr;
    QSlider* sliderMaster_ = nullptr;
    QLabel* labelMasterValue_ = nullptr;
    QLabel* labelMaster_ = nullptr;
    QAction* miAlwaysFinishFades_ = nullptr;
    QAction* menuItemTrace_ = nullptr;
    QMenu* pmContext_ = nullptr;
    QAction* miContextExclude_ = nullptr;
    QAction* miContextApplyToAll_ = nullptr;
    std::vector<QAction*> contextLayerItems_;
    std::vector<QAction*> editLayerItems_;
    std::vector<QAction*> showLayerItems_;
    TformTrace* formTrace_ = nullptr;
    std::vector<TformDetails*> settingsWindows_;

    TformAbout* formAbout_ = nullptr;
    TformProgramManager* formProgramManager_ = nullptr;
    TformSceneManager* formSceneManager_ = nullptr;
    TformDmxMonitor* formDmxMonitor_ = nullptr;
    TformConfiguration* formConfiguration_ = nullptr;
    TformPasteArray* formPasteArray_ = nullptr;
    TformDLOP* formDLOP_ = nullptr;
};
