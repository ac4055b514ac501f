#pragma once
// The program manager window: shows the engine's program manager and runs its commands.

#include "engine/scenes/ports.h"
#include "gui/scenes/toolwindow.h"

namespace fw {
class TProgramManager;
}

class QCheckBox;
class QListWidget;
class QToolButton;
class TFadeBoxEdit;

class TformProgramManager : public TToolWindow, public fw::IManagerView {
    Q_OBJECT
public:
    explicit TformProgramManager(QWidget* parent);
    ~TformProgramManager() override;

    // Shows programs and becomes its view; the window shows nothing and runs nothing until bound.
    void Bind(fw::TProgramManager& programs);
    // Stops being its view: before the program manager goes, when the window outlives it.
    void Unbind();

    // fw::IManagerView
    void StateChanged() override;

    QListWidget* List() const { return listBoxPrograms_; }
    TFadeBoxEdit* FadeBox() const { return fadeBox_; }

private:
    fw::TProgramManager* programs_ = nullptr;
    QListWidget* listBoxPrograms_;
    QToolButton* tbNew_;
    QToolButton* tbOpen_;
    QToolButton* tbRename_;
    QToolButton* tbDelete_;
    QToolButton* tbDuplicate_;
    QToolButton* tbMoveUp_;
    QToolButton* tbMoveDown_;
    QCheckBox* checkBoxOverride_;
    QCheckBox* checkBoxNoAutoSwitch_;
    TFadeBoxEdit* fadeBox_;
};
