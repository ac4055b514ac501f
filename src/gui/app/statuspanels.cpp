#include "gui/app/statuspanels.h"

#include <QLabel>

TStatusPanels::TStatusPanels(QWidget* parent) : QStatusBar(parent) {
    setObjectName("statusBar");
    setSizeGripEnabled(false);
    const int widths[] = {0, 55, 40, 170, 125};
    const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignCenter, Qt::AlignCenter, Qt::AlignLeft,
                                        Qt::AlignLeft};
    for (int i = 0; i < 5; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QString("statusPanel%1").arg(i));
        panels_[i]->setAlignment(alignments[i] | Qt::AlignVCenter);
        panels_[i]->setFrameShape(QFrame::StyledPanel);
        if (i == 0) {
            addWidget(panels_[i], 1);
        } else {
            panels_[i]->setFixedWidth(widths[i]);
            addPermanentWidget(panels_[i]);
        }
    }
}

void TStatusPanels::SetPanelText(int panel, const QString& text) { panels_[panel]->setText(text); }

QString TStatusPanels::PanelText(int panel) const { return panels_[panel]->text(); }
