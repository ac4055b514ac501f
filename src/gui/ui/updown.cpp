/*
 * Makes a spin box for low to high inclusive; a new box starts at low when low exceeds 0.
 */
#include "gui/ui/updown.h"

#include <QLineEdit>
#include <QSpinBox>

QSpinBox* NewUpDown(QWidget* parent, const char* name, const char* editName, int low, int high) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(low, high);
    box->setGroupSeparatorShown(false);
    if (auto* edit = box->findChild<QLineEdit*>()) edit->setObjectName(editName);
    return box;
}
