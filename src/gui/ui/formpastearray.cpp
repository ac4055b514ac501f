/*
 * Builds a fixed-size dialog with two number boxes and three buttons, each of which ends the
 * dialog with a result code of its own. The code carries the direction or the cancel, while Count
 * and Distance read the numbers straight from the boxes, so they answer for as long as the dialog
 * exists.
 */
#include "gui/ui/formpastearray.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QSpinBox* NumberBox(QWidget* parent, const char* name, const char* editName, int low, int high, int start) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    if (auto* edit = box->findChild<QLineEdit*>()) edit->setObjectName(editName);
    // The range comes first: setValue clamps to the range in force, which is 0 to 99 on a new spin
    // box.
    box->setRange(low, high);
    box->setValue(start);
    return box;
}

} // namespace

TformPasteArray::TformPasteArray(QWidget* parent) : QDialog(parent) {
    setObjectName("formPasteArray");
    setWindowTitle("Paste Array");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Paste Array settings", this);
    auto* form = new QFormLayout(group);
    upDownCount_ = NumberBox(group, "upDownCount", "editCount", 1, 64, 8);
    upDownDistance_ = NumberBox(group, "upDownDistance", "editDistance", 0, 1000, 0);
    form->addRow("&Count:", upDownCount_);
    form->addRow("&Distance:", upDownDistance_);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* caption, const char* name, int result) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        // done hides the dialog and sets its result; Cancel is 0, the same value as
        // QDialog::Rejected, so Esc gives the same answer as the button.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
        return button;
    };
    add("Paste &Horizontal", "buttonHorizontal", Horizontal)->setDefault(true);
    add("Paste &Vertical", "buttonVertical", Vertical);
    add("&Cancel", "buttonCancel", Cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TformPasteArray::Count() const { return upDownCount_->value(); }

int TformPasteArray::Distance() const { return upDownDistance_->value(); }

void TformPasteArray::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    upDownCount_->setFocus();
}
