#include "gui/scenes/toolwindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <exception>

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

void TToolWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window manager learns whose window this is when it is mapped: mapped before its owner,
    // it belongs to nobody there, and the owner, kept on top too, covers it.
    QWidget* owner = parentWidget();
    if (!owner || owner->isVisible() || shownBeforeOwner_) return;
    shownBeforeOwner_ = true;
    owner->installEventFilter(this);
}

bool TToolWindow::eventFilter(QObject* watched, QEvent* event) {
    if (shownBeforeOwner_ && watched == parentWidget() && event->type() == QEvent::Show) {
        shownBeforeOwner_ = false;
        watched->removeEventFilter(this);
        // Mapped again once the owner is: after its own map request, so the manager knows it.
        QTimer::singleShot(0, this, [this] {
            if (!isVisible()) return;
            hide();
            show();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void TToolWindow::Run(const std::function<void()>& command) {
    if (runner_) {
        runner_(command);
        return;
    }
    // An exception must not travel through Qt's signal delivery.
    try {
        command();
    } catch (const std::exception& error) {
        QMessageBox::critical(this, "Error", QString::fromLocal8Bit(error.what()));
    }
}

QToolButton* TToolWindow::AddToolButton(QToolBar* toolBar, const char* name, const char* caption,
                                        std::function<void()> command, bool visible) {
    auto* button = new QToolButton(toolBar);
    button->setObjectName(name);
    button->setText(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    connect(button, &QToolButton::clicked, this, [this, command = std::move(command)] { Run(command); });
    // In a toolbar only the widget's action hides it.
    toolBar->addWidget(button)->setVisible(visible);
    return button;
}

void TToolWindow::FitToolBar() {
    if (auto* toolBar = findChild<QToolBar*>()) {
        int margins = layout() ? layout()->contentsMargins().left() + layout()->contentsMargins().right() : 0;
        resize(std::max(width(), toolBar->sizeHint().width() + margins), height());
    }
}

void TToolWindow::ShowNames(QListWidget* list, const QStringList& names, int selected) {
    QSignalBlocker block(list);
    while (list->count() > names.size()) delete list->takeItem(list->count() - 1);
    for (int i = 0; i < names.size(); ++i) {
        if (i == list->count()) list->addItem(names[i]);
        else if (list->item(i)->text() != names[i]) list->item(i)->setText(names[i]);
    }
    list->setCurrentRow(selected >= 0 && selected < names.size() ? selected : -1);
}
