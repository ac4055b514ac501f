#include "gui/ui/formdetails.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/module/module.h"

QPixmap PinPicture(bool pinned) {
    // "pinup": a push-pin seen from the side, lying; "pindown": seen from above, pressed in.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(40, 40, 40), 1));
    if (pinned) {
        painter.setBrush(QColor(200, 30, 30));
        painter.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        painter.setBrush(QColor(255, 140, 140));
        painter.drawEllipse(QRectF(6, 6, 3, 3));
    } else {
        painter.drawLine(QPointF(1.5, 8.5), QPointF(6.5, 8.5)); // the needle
        painter.setBrush(QColor(200, 30, 30));
        painter.drawRect(QRectF(6.5, 5.5, 5, 6));
        painter.drawRect(QRectF(11.5, 3.5, 3, 10));
    }
    return pixmap;
}

TformDetails::TformDetails(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setObjectName("formDetails");
    setWindowTitle("Details");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 2, 0);
    top->addStretch();
    speedButtonPin_ = new QToolButton(this);
    speedButtonPin_->setObjectName("speedButtonPin");
    speedButtonPin_->setAutoRaise(true); // flat
    speedButtonPin_->setIconSize(QSize(16, 16));
    speedButtonPin_->setToolTip("Keep this window for its module");
    connect(speedButtonPin_, &QToolButton::clicked, this, [this] { speedButtonPinClick(); });
    top->addWidget(speedButtonPin_);
    layout->addLayout(top);
    clientArea_ = new QWidget(this);
    clientArea_->setObjectName("clientArea");
    clientArea_->setMinimumSize(160, 40);
    layout->addWidget(clientArea_, 1);
    ShowPinPicture();
}

TformDetails::~TformDetails() { Release(); }

void TformDetails::Release() {
    fw::TModule* module = module_;
    module_ = nullptr;
    if (module) module->Hide();
}

void* TformDetails::ClientHandle() { return reinterpret_cast<void*>(clientArea_->winId()); }

void TformDetails::Serve(fw::TModule& module) {
    module_ = &module;
    setWindowTitle("Details - " + QString::fromLocal8Bit(module.GetTitle().c_str()));
    module.Show(ClientHandle());
    FitToView();
    KeepOnScreen(); // a window reused for a larger view grows to the right and down
}

void TformDetails::KeepOnScreen() {
    if (!isVisible()) return; // placed when it is shown
    QRect frame = frameGeometry();
    QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (!screen) screen = this->screen();
    if (!screen) return;
    QRect area = screen->availableGeometry();
    // The top left corner wins where the window is larger than the screen: its title bar stays in reach.
    QPoint at(std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width())),
              std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height())));
    if (at != frame.topLeft()) move(at);
}

void TformDetails::FitToView() {
    // The module's view sets the size: by its layout, or by where it put its controls.
    QSize view = clientArea_->layout() ? clientArea_->layout()->sizeHint() : clientArea_->childrenRect().size();
    clientArea_->setMinimumSize(view.expandedTo(QSize(160, 40)));
    adjustSize();
}

void TformDetails::speedButtonPinClick() {
    speedButtonPin_->raise();
    pinned_ = !pinned_;
    ShowPinPicture();
}

void TformDetails::ShowPinPicture() { speedButtonPin_->setIcon(PinPicture(pinned_)); }

void TformDetails::showEvent(QShowEvent* event) {
    ShowPinPicture();
    QWidget::showEvent(event);
    KeepOnScreen();
}

void TformDetails::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (closed_) closed_(this);
    // The view goes now: the module may be gone before the window is.
    Release();
    deleteLater();
}
