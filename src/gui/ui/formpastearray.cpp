/*
 * Builds a fixed-size dialog from two bounded number boxes and three buttons, each of which ends
 * the dialog with its own Result code. Count and Distance read the boxes directly, so a caller can
 * ask for them once the dialog has ended.
 */
#include "gui/ui/formpastearray.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "gui/ui/updown.h"

TformPasteArray::TformPasteArray(QWidget* parent) : QDialog(parent) {
    setObjectName("formPasteArray");
    setWindowTitle("Paste Array");
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox("Paste Array settings", this);
    auto* form = new QFormLayout(group);
    upDownCount_ = NewUpDown(group, "upDownCount", "editCount", 1, 64);
    upDownCount_->setValue(8);
    upDownDistance_ = NewUpDown(group, "upDownDistance", "editDistance", 0, 1000);
    form->addRow("&Count:", upDownCount_);
    form->addRow("&Distance:", upDownDistance_);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    auto add = [&](const char* caption, const char* name, int result) {
        auto* button = new QPushButton(caption, this);
        button->setObjectName(name);
        // The result is captured by value because the parameter of add is gone by the time of a
        // click.
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        buttons->addWidget(button);
        return button;
    };
    add("Paste &Horizontal", "buttonHorizontal", Horizontal)->setDefault(true);
    add("Paste &Vertical", "buttonVertical", Vertical);
    // Cancel equals QDialog::Rejected (0), so Esc ends the dialog with the same result as this
    // button.
    add("&Cancel", "buttonCancel", Cancel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

int TformPasteArray::Count() const { return upDownCount_->value(); }

int TformPasteArray::Distance() const { return upDownDistance_->value(); }

void TformPasteArray::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Puts the keyboard in the count box at each showing.
    upDownCount_->setFocus();
}
