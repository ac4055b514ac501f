/*
 * Couples a millisecond up-down to whichever engine fade box is bound at the moment. Edits flow
 * out through the valueChanged handler straight into the box, and ShowValue brings the engine's
 * value back in. Bind only swaps the pointer, so ShowValue has to follow it before the row shows
 * the new box.
 */
#include "gui/scenes/fadeboxedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpinBox>

#include "engine/scenes/scene.h"
#include "gui/ui/updown.h"

TFadeBoxEdit::TFadeBoxEdit(QWidget* parent, const char* applyName, const char* applyCaption) : QWidget(parent) {
    setObjectName("panelFadeTime");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel("Fade time (ms):", this);
    label->setObjectName("labelFadeTime");
    upDown_ = NewUpDown(this, "upDownFadeTime", "editFadeTime", fw::TFadeBox::Min, fw::TFadeBox::Max);
    label->setBuddy(upDown_);
    auto* note = new QLabel("(0 = no fade time)", this);
    note->setObjectName("labelFadeTimeNote");
    layout->addWidget(label);
    layout->addWidget(upDown_);
    layout->addWidget(note);
    layout->addStretch();

    popup_ = new QMenu(this);
    popup_->setObjectName("pmFadeTime");
    apply_ = popup_->addAction(applyCaption);
    apply_->setObjectName(applyName);
    // The popup instead of the up-down's standard edit menu (its edit defers to it).
    upDown_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(upDown_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->popup(upDown_->mapToGlobal(at)); });
    connect(upDown_, &QSpinBox::valueChanged, this, [this](int value) {
        if (box_) box_->Set(value);
    });
}

// With no box bound the row is disabled and reads 0.
void TFadeBoxEdit::ShowValue() {
    setEnabled(box_ != nullptr);
    int value = box_ ? box_->Value() : 0;
    if (upDown_->value() == value) return;
    // Unblocked, setValue would emit valueChanged and send the value just read back to the box
    // through Set.
    QSignalBlocker block(upDown_);
    upDown_->setValue(value);
}
