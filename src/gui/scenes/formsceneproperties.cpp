/*
 * Lets the user edit a scene's automatic advance time in a modal dialog. The caller passes the
 * present value to Execute, which presets the box, waits for the answer and writes the result back
 * only on OK. The dialog itself never touches the engine beyond reading its limits for the range.
 */
#include "gui/scenes/formsceneproperties.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/scenes/scenes.h"
#include "gui/ui/dialogbuttons.h"
#include "gui/ui/updown.h"

namespace {

// Both boxes share the engine's advance limits as their range.
QSpinBox* NewAdvanceBox(QWidget* parent, const char* name, const char* editName) {
    auto* box = NewUpDown(parent, name, editName, fw::TSceneManager::MinAdvance, fw::TSceneManager::MaxAdvance);
    // The five characters include a minus sign, so -1 uses two of them.
    if (auto* edit = box->findChild<QLineEdit*>()) edit->setMaxLength(5);
    return box;
}

// Fills two grid rows: caption and box in row, the note across both columns in row + 1. The next
// field therefore starts two rows further down, which is why the calls use 0 and 2.
void AddField(QGridLayout* grid, int row, const char* caption, const char* labelName, QSpinBox* box,
              const char* note, const char* noteName) {
    auto* label = new QLabel(caption, box->parentWidget());
    label->setObjectName(labelName);
    label->setBuddy(box);
    auto* hint = new QLabel(note, box->parentWidget());
    hint->setObjectName(noteName);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    grid->addWidget(hint, row + 1, 0, 1, 2);
}

} // namespace

TformSceneProperties::TformSceneProperties(QWidget* parent) : QDialog(parent) {
    setObjectName("formSceneProperties");
    setWindowTitle("Scene Properties");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Scene properties", this);
    group->setObjectName("groupBoxSceneProperties");
    auto* grid = new QGridLayout(group);
    upDownAdvance_ = NewAdvanceBox(group, "upDownAdvance", "editAdvance");
    AddField(grid, 0, "Automatic scene advance after (ms):", "labelAdvance", upDownAdvance_,
             "(-1 for no advancing; 0 for immediate advancing)", "labelAdvanceNote");
    // Shown for its default only: nothing reads it.
    upDownNeverAdvance_ = NewAdvanceBox(group, "upDownNeverAdvance", "editNeverAdvance");
    upDownNeverAdvance_->setValue(0);
    AddField(grid, 2, "Never advance programmatically before (ms):", "labelNeverAdvance", upDownNeverAdvance_,
             "(-1 for no restriction; 0 for no programmatic advancing)", "labelNeverAdvanceNote");
    layout->addWidget(group);

    AddOkCancelButtons(*this, *layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TformSceneProperties::Execute(int& advance) {
    upDownAdvance_->setValue(advance);
    upDownAdvance_->setFocus();
    // On cancel, advance still holds what the caller passed in.
    if (exec() != QDialog::Accepted) return false;
    // A value typed but not yet taken by the up-down counts too.
    upDownAdvance_->interpretText();
    advance = upDownAdvance_->value();
    return true;
}
