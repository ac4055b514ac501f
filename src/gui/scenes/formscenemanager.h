#pragma once
// The scene manager window: shows the engine's scene manager and runs its commands.

#include "engine/scenes/ports.h"
#include "gui/scenes/toolwindow.h"

namespace fw {
class TSceneManager;
}

class QCheckBox;
class QListWidget;
class QToolButton;
class TFadeBoxEdit;

class TformSceneManager : public TToolWindow, public fw::IManagerView {
    Q_OBJECT
public:
    explicit TformSceneManager(QWidget* parent);
    ~TformSceneManager() override;

    // Shows scenes and becomes its view; the window shows nothing and runs nothing until bound.
    void Bind(fw::TSceneManager& scenes);
    // Stops being its view: before the scene manager goes, when the window outlives it.
    void Unbind();

    // "Add (F2)", "Store (F3)", "Recall (F4)", also for the main window's hidden menu items.
    // They raise what the engine raises.
    void tbAddClick();
    void tbStoreClick();
    void tbRecallClick();

    // fw::IManagerView
    void StateChanged() override;

    QListWidget* List() const { return listBoxScenes_; }
    TFadeBoxEdit* FadeBox() const { return fadeBox_; }

private:
    void tbPropertiesClick();

    fw::TSceneManager* scenes_ = nullptr;
    QListWidget* listBoxScenes_;
    QToolButton* tbAdd_;
    QToolButton* tbRecall_;
    QToolButton* tbStore_;
    QToolButton* tbRename_;
    QToolButton* tbDelete_;
    QToolButton* tbMoveUp_;
    QToolButton* tbMoveDown_;
    QToolButton* tbProperties_;
    QToolButton* tbDuplicate_;
    QCheckBox* checkBoxOverride_;
    QCheckBox* checkBoxNoAutoSwitch_;
    TFadeBoxEdit* fadeBox_;
};
