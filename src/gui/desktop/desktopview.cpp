#include "gui/desktop/desktopview.h"

#include <QContextMenuEvent>
#include <QMenu>

TDesktopView::TDesktopView(QWidget* parent) : QScrollArea(parent) {
    setObjectName("desktop");
    auto* canvas = new QWidget(this);
    canvas->setObjectName("desktopCanvas");
    canvas->setMinimumSize(1, 1);
    setWidget(canvas);
    setWidgetResizable(true);
}

void TDesktopView::contextMenuEvent(QContextMenuEvent* event) {
    OpenPopup(widget()->mapFrom(this, event->pos()));
}

void TDesktopView::OpenPopup(const QPoint& clientPoint) {
    popupPoint_ = clientPoint;
    if (popup_) popup_->popup(widget()->mapToGlobal(clientPoint));
}
