/*
 * Builds the scene manager's toolbar, list and options and maps the engine's scenes onto them. The
 * click methods call the engine directly and let its errors through, so the toolbar and the list
 * wrap them in Run, which deals with what they raise. StateChanged rebuilds names and button
 * states from the manager alone.
 */
#include "gui/scenes/formscenemanager.h"

#include <QStringList>
#include <QToolBar>
#include <QVBoxLayout>

#include "gui/scenes/formsceneproperties.h"

TformSceneManager::TformSceneManager(QWidget* parent) : TManagerWindow(parent, "formSceneManager", "Scene Manager") {
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar");
    tbAdd_ = AddToolButton(toolBar, "tbAdd", "Add (F2)", [this] { tbAddClick(); });
    tbRecall_ = AddToolButton(toolBar, "tbRecall", "Recall (F4)", [this] { tbRecallClick(); });
    tbStore_ = AddToolButton(toolBar, "tbStore", "Store (F3)", [this] { tbStoreClick(); });
    tbRename_ = AddToolButton(toolBar, "tbRename", "Rename", On(&fw::TSceneManager::Rename));
    tbDelete_ = AddToolButton(toolBar, "tbDelete", "Delete", On(&fw::TSceneManager::Delete));
    toolBar->addSeparator();
    AddMoveButtons(toolBar);
    tbProperties_ = AddToolButton(toolBar, "tbProperties", "Properties", [this] { tbPropertiesClick(); }, false);
    // Hidden, and no command of the scene manager stands behind it.
    tbDuplicate_ = AddToolButton(toolBar, "tbDuplicate", "Duplicate", [] {}, false);
    layout->addWidget(toolBar);

    AddList(layout, "listBoxScenes");
    // Unlike a toolbar button, a list signal has no Run around it, so it is added here to keep
    // errors out of Qt's signal delivery.
    connect(List(), &QListWidget::itemDoubleClicked, this, [this] { Run([this] { tbRecallClick(); }); });
    AddOptions(layout, "Do &not switch scenes automatically", "miApplyToAllScenes",
               "Apply to All Scenes in Current Program", &fw::TSceneManager::ApplyFadeToAllScenes);
    FitToolBar();
    StateChanged();
}

void TformSceneManager::tbAddClick() {
    if (manager_) manager_->Add();
}

void TformSceneManager::tbStoreClick() {
    if (manager_) manager_->Store();
}

void TformSceneManager::tbRecallClick() {
    if (manager_) manager_->Recall();
}

void TformSceneManager::tbPropertiesClick() {
    if (!manager_ || !manager_->CanRecall()) return;
    int advance = manager_->PropertiesAdvancePreset();
    TformSceneProperties dialog(this);
    // The dialog runs its own event loop, in which the window may be unbound, so manager_ is
    // tested again before the result is applied. A cancelled dialog changes nothing.
    if (dialog.Execute(advance) && manager_) manager_->ApplyProperties(advance);
}

void TformSceneManager::StateChanged() {
    QStringList names;
    if (manager_)
        for (const fw::TScene& scene : manager_->Scenes()) names << QString::fromLocal8Bit(scene.Name);
    ShowManager(names);
    bool bound = manager_ != nullptr;
    // CanRecall decides for store, rename, delete and properties as well as recall.
    bool selected = bound && manager_->CanRecall();
    tbAdd_->setEnabled(bound);
    for (QToolButton* button : {tbRecall_, tbStore_, tbRename_, tbDelete_, tbProperties_}) button->setEnabled(selected);
    tbDuplicate_->setEnabled(false);
}
