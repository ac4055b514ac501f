/*
 * Appends a button row to the layout, so call it after the dialog's other content is added. The
 * buttons end the dialog through accept and reject, which sets the result of exec(), and the
 * dialog owns them.
 */
#include "gui/ui/dialogbuttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

void AddOkCancelButtons(QDialog& dialog, QBoxLayout& layout) {
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("&OK", &dialog);
    ok->setObjectName("buttonOK");
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    cancel->setObjectName("buttonCancel");
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout.addLayout(buttons);
}
