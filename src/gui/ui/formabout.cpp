#include "gui/ui/formabout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TformAbout::TformAbout(QWidget* parent) : QDialog(parent) {
    setObjectName("formAbout");
    setWindowTitle("About Flarewave V0.86");
    auto* layout = new QVBoxLayout(this);
    auto* notice = new QLabel("Flarewave V0.86\nA modular light-show controller.", this);
    notice->setObjectName("labelNotice");
    layout->addWidget(notice);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("buttonOK");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
