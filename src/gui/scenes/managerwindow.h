#pragma once
// What the scene and the program manager windows share: the manager they show, its list, the
// move buttons and the options below the list (Override, no automatic switching, the fade time),
// all bound and unbound together.

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QToolButton>

#include <functional>

#include "engine/scenes/ports.h"
#include "gui/scenes/fadeboxedit.h"
#include "gui/scenes/toolwindow.h"

class QBoxLayout;

struct TManagerOptions {
    QCheckBox* Override = nullptr;
    QCheckBox* NoAutoSwitch = nullptr;
    TFadeBoxEdit* FadeBox = nullptr;
};

// The two boxes and the fade-time edit, whose popup's one item is applyName.
TManagerOptions AddManagerOptions(QWidget* window, QBoxLayout* layout, const char* noAutoSwitchCaption,
                                  const char* applyName, const char* applyCaption);
// A list of names of which one at most is selected.
QListWidget* AddManagerList(QWidget* window, QBoxLayout* layout, const char* name);

template <class Manager> class TManagerWindow : public TToolWindow, public fw::IManagerView {
public:
    // Shows the manager and becomes its view; the window shows nothing and runs nothing until bound.
    void Bind(Manager& manager) {
        Unbind();
        manager_ = &manager;
        manager.SetView(this);
        options_.FadeBox->Bind(&manager.Fade());
        StateChanged();
    }

    // Stops being its view: before the manager goes, when the window outlives it.
    void Unbind() {
        if (!manager_) return;
        manager_->SetView(nullptr);
        manager_ = nullptr;
        options_.FadeBox->Bind(nullptr);
        StateChanged();
    }

    QListWidget* List() const { return list_; }
    TFadeBoxEdit* FadeBox() const { return options_.FadeBox; }

protected:
    using TToolWindow::TToolWindow;
    // A window that goes is no view any more; it need not show that.
    ~TManagerWindow() override {
        if (manager_) manager_->SetView(nullptr);
    }

    // A toolbar command of the bound manager; nothing while unbound.
    std::function<void()> On(void (Manager::*command)()) {
        return [this, command] {
            if (manager_) (manager_->*command)();
        };
    }

    void AddMoveButtons(QToolBar* toolBar) {
        moveUp_ = AddToolButton(toolBar, "tbMoveUp", "Move up", On(&Manager::MoveUp));
        moveDown_ = AddToolButton(toolBar, "tbMoveDown", "Move down", On(&Manager::MoveDown));
    }

    // Choosing a row selects it in the manager.
    void AddList(QBoxLayout* layout, const char* name) {
        list_ = AddManagerList(this, layout, name);
        connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
            if (manager_) Run([this, row] { manager_->Select(row); });
        });
    }

    // apply: what the fade-time popup's item runs.
    void AddOptions(QBoxLayout* layout, const char* noAutoSwitchCaption, const char* applyName,
                    const char* applyCaption, void (Manager::*apply)()) {
        options_ = AddManagerOptions(this, layout, noAutoSwitchCaption, applyName, applyCaption);
        connect(options_.Override, &QCheckBox::toggled, this, [this](bool on) {
            if (manager_) manager_->Fade().Override = on;
        });
        connect(options_.NoAutoSwitch, &QCheckBox::toggled, this, [this](bool on) {
            if (manager_) manager_->NoAutoSwitch = on;
        });
        connect(options_.FadeBox->ApplyItem(), &QAction::triggered, this, [this, apply] {
            if (manager_) Run([this, apply] { (manager_->*apply)(); });
        });
    }

    // The names with the manager's selection, the move buttons and the options as the manager has them.
    void ShowManager(const QStringList& names) {
        const bool bound = manager_ != nullptr;
        ShowNames(list_, names, bound ? manager_->Selected() : -1);
        moveUp_->setEnabled(bound && manager_->CanMoveUp());
        moveDown_->setEnabled(bound && manager_->CanMoveDown());
        for (QCheckBox* box : {options_.Override, options_.NoAutoSwitch}) box->setEnabled(bound);
        QSignalBlocker blockOverride(options_.Override), blockNoAutoSwitch(options_.NoAutoSwitch);
        options_.Override->setChecked(bound && manager_->Fade().Override);
        options_.NoAutoSwitch->setChecked(bound && manager_->NoAutoSwitch);
        options_.FadeBox->ShowValue();
    }

    Manager* manager_ = nullptr;

private:
    QListWidget* list_ = nullptr;
    QToolButton* moveUp_ = nullptr;
    QToolButton* moveDown_ = nullptr;
    TManagerOptions options_;
};
