#pragma once
// The scene manager window: shows the engine's scene manager and runs its commands.

#include "engine/scenes/scenes.h"
#include "gui/scenes/managerwindow.h"

class TformSceneManager : public TManagerWindow<fw::TSceneManager> {
    Q_OBJECT
public:
    explicit TformSceneManager(QWidget* parent);

    // "Add (F2)", "Store (F3)", "Recall (F4)", also for the main window's hidden menu items.
    // They raise what the engine raises.
    void tbAddClick();
    void tbStoreClick();
    void tbRecallClick();

    // fw::IManagerView
    void StateChanged() override;

private:
    void tbPropertiesClick();

    QToolButton* tbAdd_;
    QToolButton* tbRecall_;
    QToolButton* tbStore_;
    QToolButton* tbRename_;
    QToolButton* tbDelete_;
    QToolButton* tbProperties_;
    QToolButton* tbDuplicate_;
};
