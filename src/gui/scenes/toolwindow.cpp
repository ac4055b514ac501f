#include "gui/scenes/toolwindow.h"

#include <QCloseEvent>

TToolWindow::TToolWindow(QWidget* parent, const QString& name, const QString& caption)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(name);
    setWindowTitle(caption);
    resize(240, 300);
}

void TToolWindow::closeEvent(QCloseEvent* event) {
    if (closeCommand_ && closeCommand_()) event->ignore();
    else QWidget::closeEvent(event);
}
