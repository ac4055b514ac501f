/*
 * Asks the user to choose one name from a list of native DLOPs. Pick refills the list, selects the
 * first row, runs the dialog and, on OK, has SelectedDlop copy the current item's text to the
 * caller. Names are converted from the local 8-bit encoding for display and back again for the
 * result.
 */
#include "gui/kinds/formdlop.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/ui/dialogbuttons.h"

TformDLOP::TformDLOP(QWidget* parent) : QDialog(parent) {
    setObjectName("formDLOP");
    setWindowTitle("DLOP output");
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel("The DLOP output module is no longer supported, even though the current desktop depends "
                             "on it. Please select a native DLOP that should be used instead:",
                             this);
    label->setObjectName("labelDLOP");
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* group = new QGroupBox("Native DLOPs", this);
    group->setObjectName("groupBoxDLOP");
    auto* groupLayout = new QVBoxLayout(group);
    listBoxDLOP_ = new QListWidget(group);
    listBoxDLOP_->setObjectName("listBoxDLOP");
    groupLayout->addWidget(listBoxDLOP_);
    layout->addWidget(group);
    // A double click on a name accepts the dialog just as OK does, with that name as the current
    // item.
    connect(listBoxDLOP_, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    AddOkCancelButtons(*this, *layout);
    setFixedSize(360, 280);
}

// The list is cleared first, so the dialog can be used again with other names. When it returns
// false, chosen is untouched.
bool TformDLOP::Pick(const std::vector<std::string>& dlops, std::string& chosen) {
    listBoxDLOP_->clear();
    for (const std::string& name : dlops) listBoxDLOP_->addItem(QString::fromLocal8Bit(name.c_str()));
    if (listBoxDLOP_->count() == 0) return false; // nothing to choose: as if cancelled
    listBoxDLOP_->setCurrentRow(0);
    listBoxDLOP_->setFocus();
    if (exec() != QDialog::Accepted) return false;
    SelectedDlop(chosen);
    return true;
}

void TformDLOP::SelectedDlop(std::string& text) const {
    if (QListWidgetItem* item = listBoxDLOP_->currentItem()) text = item->text().toLocal8Bit().toStdString();
}
