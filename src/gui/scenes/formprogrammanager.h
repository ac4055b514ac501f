#pragma once
// The program manager window: shows the engine's program manager and runs its commands.

#include "engine/scenes/programs.h"
#include "gui/scenes/managerwindow.h"

class TformProgramManager : public TManagerWindow<fw::TProgramManager> {
    Q_OBJECT
public:
    explicit TformProgramManager(QWidget* parent);

    // fw::IManagerView
    void StateChanged() override;

private:
    QToolButton* tbNew_;
    QToolButton* tbOpen_;
    QToolButton* tbRename_;
    QToolButton* tbDelete_;
    QToolButton* tbDuplicate_;
};
