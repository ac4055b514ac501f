#pragma once
// A tool window that stays on top and whose close button runs a command of the main window
// instead of closing it (the manager windows are switched off through the View menu).

#include <QStringList>
#include <QWidget>

#include <functional>

class QListWidget;
class QToolBar;
class QToolButton;

// Runs a command of a window and deals with the error it raises.
using TCommandRunner = std::function<void(const std::function<void()>&)>;

class TToolWindow : public QWidget {
    Q_OBJECT
public:
    TToolWindow(QWidget* parent, const QString& name, const QString& caption);
    // The command runs instead of the close; it returns false to let the window close after all.
    void SetCloseCommand(std::function<bool()> command) { closeCommand_ = std::move(command); }
    // Without a runner, an error a command raises is shown in a message box.
    void SetCommandRunner(TCommandRunner runner) { runner_ = std::move(runner); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void Run(const std::function<void()>& command);
    // A text button of the toolbar that runs its command through Run.
    QToolButton* AddToolButton(QToolBar* toolBar, const char* name, const char* caption,
                               std::function<void()> command, bool visible = true);
    // Widens the window so that the toolbar opens without hiding buttons in its overflow menu.
    void FitToolBar();
    // Makes the list show names with the row selected (-1: none) without signalling it.
    static void ShowNames(QListWidget* list, const QStringList& names, int selected);

private:
    std::function<bool()> closeCommand_;
    bool shownBeforeOwner_ = false;
    TCommandRunner runner_;
};
