// The scene commands that live only as shortcuts.

#include "gui/app/formflarewave.h"

#include <QAction>

#include "gui/scenes/formscenemanager.h"

void TformFlarewave::CreateSceneShortcuts() {
    // A menu of its own that is never shown: only its shortcuts act.
    auto add = [&](const char* caption, const char* name, Qt::Key key, std::function<void()> command) {
        auto* item = new QAction(caption, this);
        item->setObjectName(name);
        item->setShortcut(QKeySequence(key));
        item->setShortcutContext(Qt::ApplicationShortcut); // also while a manager window has the focus
        connect(item, &QAction::triggered, this, [this, command] { RunCommand(command); });
        addAction(item);
    };
    add("New", "miSceneNew", Qt::Key_F2, [this] { formSceneManager_->tbAddClick(); });
    add("Store", "miSceneStore", Qt::Key_F3, [this] { formSceneManager_->tbStoreClick(); });
    add("Recall", "miSceneRecall", Qt::Key_F4, [this] { formSceneManager_->tbRecallClick(); });
}
