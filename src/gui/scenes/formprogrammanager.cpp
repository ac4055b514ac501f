/*
 * Builds the program manager's toolbar, list and options and maps the engine's state onto them.
 * Toolbar clicks reach the bound manager through On and Run, and StateChanged brings the widgets
 * up to date, also when Bind or Unbind changes the manager.
 */
#include "gui/scenes/formprogrammanager.h"

#include <QStringList>
#include <QToolBar>
#include <QVBoxLayout>

TformProgramManager::TformProgramManager(QWidget* parent)
    : TManagerWindow(parent, "formProgramManager", "Program Manager") {
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar");
    using Programs = fw::TProgramManager;
    tbNew_ = AddToolButton(toolBar, "tbNew", "New", On(&Programs::New));
    tbOpen_ = AddToolButton(toolBar, "tbOpen", "Open", On(&Programs::Open));
    tbRename_ = AddToolButton(toolBar, "tbRename", "Rename", On(&Programs::Rename));
    tbDelete_ = AddToolButton(toolBar, "tbDelete", "Delete", On(&Programs::Delete));
    toolBar->addSeparator();
    tbDuplicate_ = AddToolButton(toolBar, "tbDuplicate", "Duplicate", On(&Programs::Duplicate));
    toolBar->addSeparator();
    AddMoveButtons(toolBar);
    layout->addWidget(toolBar);

    AddList(layout, "listBoxPrograms");
    // The click that starts a double click has already made the row current, which selects it in
    // the manager, so Open acts on the row under the pointer.
    connect(List(), &QListWidget::itemDoubleClicked, this, [this] {
        if (manager_) Run([this] { manager_->Open(); });
    });
    AddOptions(layout, "Do not &switch programs automatically", "miApplyToAllPrograms", "Apply to All Programs",
               &Programs::ApplyFadeToAllPrograms);
    FitToolBar();
    // Needs the move buttons, list and options made above; with no manager bound yet it disables
    // them all.
    StateChanged();
}

void TformProgramManager::StateChanged() {
    QStringList names;
    if (manager_)
        for (const std::string& name : manager_->Names()) names << QString::fromLocal8Bit(name);
    ShowManager(names);
    bool bound = manager_ != nullptr;
    // CanOpen also decides for rename, delete and duplicate.
    bool selected = bound && manager_->CanOpen();
    tbNew_->setEnabled(bound);
    for (QToolButton* button : {tbOpen_, tbRename_, tbDelete_, tbDuplicate_}) button->setEnabled(selected);
    FadeBox()->ApplyItem()->setEnabled(bound && manager_->CanApplyFadeToAllPrograms());
}
