/*
 * Shows the programs of an engine program manager and turns clicks into calls on it. The window
 * keeps no program data: Bind registers it as the manager's view, and StateChanged rebuilds the
 * list, buttons, check boxes and fade time from the manager's current state. The handlers test
 * programs_ first, so an unbound window does nothing.
 */
#include "gui/scenes/formprogrammanager.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/scenes/programs.h"
#include "gui/scenes/fadeboxedit.h"

TformProgramManager::TformProgramManager(QWidget* parent)
    : TToolWindow(parent, "formProgramManager", "Program Manager") {
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar");
    // Wraps a manager method as a button handler. programs_ is read at the click, not here, so the
    // buttons made once in the constructor follow later Bind and Unbind calls.
    auto on = [this](void (fw::TProgramManager::*command)()) {
        return [this, command] {
            if (programs_) (programs_->*command)();
        };
    };
    tbNew_ = AddToolButton(toolBar, "tbNew", "New", on(&fw::TProgramManager::New));
    tbOpen_ = AddToolButton(toolBar, "tbOpen", "Open", on(&fw::TProgramManager::Open));
    tbRename_ = AddToolButton(toolBar, "tbRename", "Rename", on(&fw::TProgramManager::Rename));
    tbDelete_ = AddToolButton(toolBar, "tbDelete", "Delete", on(&fw::TProgramManager::Delete));
    toolBar->addSeparator();
    tbDuplicate_ = AddToolButton(toolBar, "tbDuplicate", "Duplicate", on(&fw::TProgramManager::Duplicate));
    toolBar->addSeparator();
    tbMoveUp_ = AddToolButton(toolBar, "tbMoveUp", "Move up", on(&fw::TProgramManager::MoveUp));
    tbMoveDown_ = AddToolButton(toolBar, "tbMoveDown", "Move down", on(&fw::TProgramManager::MoveDown));
    layout->addWidget(toolBar);

    listBoxPrograms_ = new QListWidget(this);
    listBoxPrograms_->setObjectName("listBoxPrograms");
    listBoxPrograms_->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(listBoxPrograms_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (programs_) Run([this, row] { programs_->Select(row); });
    });
    connect(listBoxPrograms_, &QListWidget::itemDoubleClicked, this, [this] {
        if (programs_) Run([this] { programs_->Open(); });
    });
    layout->addWidget(listBoxPrograms_, 1);

    checkBoxOverride_ = new QCheckBox("&Override", this);
    checkBoxOverride_->setObjectName("checkBoxOverride");
    connect(checkBoxOverride_, &QCheckBox::toggled, this, [this](bool on) {
        if (programs_) programs_->Fade().Override = on;
    });
    checkBoxNoAutoSwitch_ = new QCheckBox("Do not &switch programs automatically", this);
    checkBoxNoAutoSwitch_->setObjectName("checkBoxNoAutoSwitch");
    connect(checkBoxNoAutoSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (programs_) programs_->NoAutoSwitch = on;
    });
    layout->addWidget(checkBoxOverride_);
    layout->addWidget(checkBoxNoAutoSwitch_);

    fadeBox_ = new TFadeBoxEdit(this, "miApplyToAllPrograms", "Apply to All Programs");
    connect(fadeBox_->ApplyItem(), &QAction::triggered, this, [this] {
        if (programs_) Run([this] { programs_->ApplyFadeToAllPrograms(); });
    });
    layout->addWidget(fadeBox_);
    FitToolBar();
    // Comes last, as it touches the list, buttons, check boxes and fade edit created above.
    StateChanged();
}

// Takes this window out of the manager as its view, so no pointer to a destroyed window stays
// there. The child widgets that Unbind refreshes still exist at this point.
TformProgramManager::~TformProgramManager() { Unbind(); }

// Releases the former manager first, so that it no longer has this window as its view.
void TformProgramManager::Bind(fw::TProgramManager& programs) {
    Unbind();
    programs_ = &programs;
    programs_->SetView(this);
    fadeBox_->Bind(&programs_->Fade());
    StateChanged();
}

// Both pointers are cleared before StateChanged, which then empties the list and disables the
// controls instead of reading the old manager. A second call returns at once.
void TformProgramManager::Unbind() {
    if (!programs_) return;
    programs_->SetView(nullptr);
    programs_ = nullptr;
    fadeBox_->Bind(nullptr);
    StateChanged();
}

void TformProgramManager::StateChanged() {
    QStringList names;
    if (programs_)
        for (const std::string& name : programs_->Names()) names << QString::fromLocal8Bit(name);
    // A selected row of -1 stands for no selection.
    ShowNames(listBoxPrograms_, names, programs_ ? programs_->Selected() : -1);

    bool bound = programs_ != nullptr;
    bool selected = bound && programs_->CanOpen();
    tbNew_->setEnabled(bound);
    // CanOpen serves as the test for a selected program, so these four go on and off together.
    for (QToolButton* button : {tbOpen_, tbRename_, tbDelete_, tbDuplicate_}) button->setEnabled(selected);
    tbMoveUp_->setEnabled(bound && programs_->CanMoveUp());
    tbMoveDown_->setEnabled(bound && programs_->CanMoveDown());
    fadeBox_->ApplyItem()->setEnabled(bound && programs_->CanApplyFadeToAllPrograms());

    for (QCheckBox* box : {checkBoxOverride_, checkBoxNoAutoSwitch_}) box->setEnabled(bound);
    // Keeps setChecked from signalling toggled, whose handlers would take this refresh for a click
    // and write to the manager.
    QSignalBlocker blockOverride(checkBoxOverride_), blockNoAutoSwitch(checkBoxNoAutoSwitch_);
    checkBoxOverride_->setChecked(bound && programs_->Fade().Override);
    checkBoxNoAutoSwitch_->setChecked(bound && programs_->NoAutoSwitch);
    fadeBox_->ShowValue();
}
