/*
 * Builds the window's controls once, then keeps them in step with the bound scene manager. Toolbar
 * clicks pass through Run to the scene manager, and do nothing while scenes_ is null. State comes
 * back the other way: StateChanged reads names, selection and flags and writes them to the
 * widgets, with the list and the check boxes blocked so that showing a state is not taken for user
 * input. Bind and Unbind exchange the scene manager and then refresh the display the same way.
 */
#include "gui/scenes/formscenemanager.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/scenes/scenes.h"
#include "gui/scenes/fadeboxedit.h"
#include "gui/scenes/formsceneproperties.h"

TformSceneManager::TformSceneManager(QWidget* parent)
    : TToolWindow(parent, "formSceneManager", "Scene Manager") {
    auto* layout = new QVBoxLayout(this);
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar");
    // Turns a scene manager method into a click handler. scenes_ is looked up at the click, not
    // here, so buttons built before Bind act on whichever scene manager is bound later.
    auto on = [this](void (fw::TSceneManager::*command)()) {
        return [this, command] {
            if (scenes_) (scenes_->*command)();
        };
    };
    tbAdd_ = AddToolButton(toolBar, "tbAdd", "Add (F2)", [this] { tbAddClick(); });
    tbRecall_ = AddToolButton(toolBar, "tbRecall", "Recall (F4)", [this] { tbRecallClick(); });
    tbStore_ = AddToolButton(toolBar, "tbStore", "Store (F3)", [this] { tbStoreClick(); });
    tbRename_ = AddToolButton(toolBar, "tbRename", "Rename", on(&fw::TSceneManager::Rename));
    tbDelete_ = AddToolButton(toolBar, "tbDelete", "Delete", on(&fw::TSceneManager::Delete));
    toolBar->addSeparator();
    tbMoveUp_ = AddToolButton(toolBar, "tbMoveUp", "Move up", on(&fw::TSceneManager::MoveUp));
    tbMoveDown_ = AddToolButton(toolBar, "tbMoveDown", "Move down", on(&fw::TSceneManager::MoveDown));
    tbProperties_ = AddToolButton(toolBar, "tbProperties", "Properties", [this] { tbPropertiesClick(); }, false);
    // Hidden, and no command of the scene manager stands behind it.
    tbDuplicate_ = AddToolButton(toolBar, "tbDuplicate", "Duplicate", [] {}, false);
    layout->addWidget(toolBar);

    listBoxScenes_ = new QListWidget(this);
    listBoxScenes_->setObjectName("listBoxScenes");
    listBoxScenes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // ShowNames blocks the list's signals, so a refresh does not come back here as a selection. A
    // row of -1, when no item is current, is passed on as it is.
    connect(listBoxScenes_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (scenes_) Run([this, row] { scenes_->Select(row); });
    });
    // Needs its own Run: the toolbar buttons get theirs in AddToolButton, and tbRecallClick lets
    // errors through.
    connect(listBoxScenes_, &QListWidget::itemDoubleClicked, this, [this] { Run([this] { tbRecallClick(); }); });
    layout->addWidget(listBoxScenes_, 1);

    checkBoxOverride_ = new QCheckBox("&Override", this);
    checkBoxOverride_->setObjectName("checkBoxOverride");
    connect(checkBoxOverride_, &QCheckBox::toggled, this, [this](bool on) {
        if (scenes_) scenes_->Fade().Override = on;
    });
    checkBoxNoAutoSwitch_ = new QCheckBox("Do &not switch scenes automatically", this);
    checkBoxNoAutoSwitch_->setObjectName("checkBoxNoAutoSwitch");
    connect(checkBoxNoAutoSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (scenes_) scenes_->NoAutoSwitch = on;
    });
    layout->addWidget(checkBoxOverride_);
    layout->addWidget(checkBoxNoAutoSwitch_);

    fadeBox_ = new TFadeBoxEdit(this, "miApplyToAllScenes", "Apply to All Scenes in Current Program");
    connect(fadeBox_->ApplyItem(), &QAction::triggered, this, [this] {
        if (scenes_) Run([this] { scenes_->ApplyFadeToAllScenes(); });
    });
    layout->addWidget(fadeBox_);
    FitToolBar();
    // Every widget must exist by now, since this touches them all. With nothing bound yet it
    // empties the list and disables the controls.
    StateChanged();
}

// The scene manager must still be alive here. The child widgets are too, because Qt deletes them
// later, in the base destructor, so the refresh inside Unbind can still use them.
TformSceneManager::~TformSceneManager() { Unbind(); }

// Leaves the former scene manager first, so that it no longer points to this window. The fade box
// edits the scene manager's own fade object, and gets it before StateChanged asks it to show a
// value.
void TformSceneManager::Bind(fw::TSceneManager& scenes) {
    Unbind();
    scenes_ = &scenes;
    scenes_->SetView(this);
    fadeBox_->Bind(&scenes_->Fade());
    StateChanged();
}

void TformSceneManager::Unbind() {
    if (!scenes_) return;
    scenes_->SetView(nullptr);
    // Cleared before StateChanged, which takes null as the unbound state.
    scenes_ = nullptr;
    fadeBox_->Bind(nullptr);
    StateChanged();
}

void TformSceneManager::tbAddClick() {
    if (scenes_) scenes_->Add();
}

void TformSceneManager::tbStoreClick() {
    if (scenes_) scenes_->Store();
}

void TformSceneManager::tbRecallClick() {
    if (scenes_) scenes_->Recall();
}

void TformSceneManager::tbPropertiesClick() {
    if (!scenes_ || !scenes_->CanRecall()) return;
    int advance = scenes_->PropertiesAdvancePreset();
    TformSceneProperties dialog(this);
    // The dialog runs an event loop in which the window may be unbound, so scenes_ is tested again
    // before the value is applied.
    if (dialog.Execute(advance) && scenes_) scenes_->ApplyProperties(advance);
}

void TformSceneManager::StateChanged() {
    QStringList names;
    if (scenes_)
        for (const fw::TScene& scene : scenes_->Scenes()) names << QString::fromLocal8Bit(scene.Name);
    ShowNames(listBoxScenes_, names, scenes_ ? scenes_->Selected() : -1);

    bool bound = scenes_ != nullptr;
    // Testing bound first keeps a null scenes_ from being used. CanRecall decides for five buttons
    // at once, and tbPropertiesClick tests it again.
    bool selected = bound && scenes_->CanRecall();
    tbAdd_->setEnabled(bound);
    for (QToolButton* button : {tbRecall_, tbStore_, tbRename_, tbDelete_, tbProperties_}) button->setEnabled(selected);
    tbMoveUp_->setEnabled(bound && scenes_->CanMoveUp());
    tbMoveDown_->setEnabled(bound && scenes_->CanMoveDown());
    tbDuplicate_->setEnabled(false);

    for (QCheckBox* box : {checkBoxOverride_, checkBoxNoAutoSwitch_}) box->setEnabled(bound);
    // The blockers last to the end of the function. Without them setChecked would emit toggled,
    // and the handlers would write the displayed values back into the scene manager.
    QSignalBlocker blockOverride(checkBoxOverride_), blockNoAutoSwitch(checkBoxNoAutoSwitch_);
    checkBoxOverride_->setChecked(bound && scenes_->Fade().Override);
    checkBoxNoAutoSwitch_->setChecked(bound && scenes_->NoAutoSwitch);
    fadeBox_->ShowValue();
}
