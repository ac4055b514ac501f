#pragma once
// A tool window that stays on top and whose close button runs a command of the main window
// instead of closing it (the manager windows are switched off through the View menu).

#include <QWidget>

#include <functional>

class TToolWindow : public QWidget {
    Q_OBJECT
public:
    TToolWindow(QWidget* parent, const QString& name, const QString& caption);
    // The command runs instead of the close; it returns false to let the window close after all.
    void SetCloseCommand(std::function<bool()> command) { closeCommand_ = std::move(command); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<bool()> closeCommand_;
};

class TformProgramManager : public TToolWindow {
    Q_OBJECT
public:
    explicit TformProgramManager(QWidget* parent) : TToolWindow(parent, "formProgramManager", "Program Manager") {}
};

class TformSceneManager : public TToolWindow {
    Q_OBJECT
public:
    explicit TformSceneManager(QWidget* parent) : TToolWindow(parent, "formSceneManager", "Scene Manager") {}
};
