/*
 * Shows a single pin as a fixed-size widget, painted from the engine pin's current colours and
 * text, and passes its mouse events on to the desktop view, which does the linking.
 */
#include "gui/desktop/pinwidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "engine/module/module.h"
#include "engine/module/pins.h"
#include "gui/desktop/desktopview.h"

namespace {

QColor ToQColor(fw::TColor c) { return QColor(fw::RedOf(c), fw::GreenOf(c), fw::BlueOf(c)); }

} // namespace

TPinWidget::TPinWidget(fw::TConnector& pin, TDesktopView& view, QWidget* parent)
    : QWidget(parent), pin_(pin), view_(view) {
    setObjectName(QString(pin.IsOutput() ? "output%1" : "input%1").arg(pin.Number()));
    setFixedSize(fw::TConnector::Size, fw::TConnector::Size);
    setToolTip(QString::fromLocal8Bit(pin.Hint().c_str()));
    setMouseTracking(true);
    // Qt no longer clears the background, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPinWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(ToQColor(pin_.BorderColor()));
    painter.setBrush(ToQColor(pin_.FillColor()));
    // The outline pen adds one pixel to the right and below, hence the -1.
    painter.drawRect(0, 0, width() - 1, height() - 1);
    if (pin_.PinText().empty()) return;
    QFont font("Arial");
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(ToQColor(pin_.TextColor()));
    QString text = QString::fromLatin1(pin_.PinText().c_str());
    int textWidth = painter.fontMetrics().horizontalAdvance(text);
    // drawText takes the baseline; adding the ascent puts the text's top at 2.
    painter.drawText(width() / 2 - textWidth / 2, 2 + painter.fontMetrics().ascent(), text);
}

void TPinWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) view_.BeginLinkDrag(pin_);
}

void TPinWidget::mouseMoveEvent(QMouseEvent* event) {
    // While a button is held, Qt sends moves here even when the pointer has left, so pin_ is where
    // the press began, not necessarily what lies under the pointer; the global position tells
    // that.
    view_.PointerMoved(mapToGlobal(event->position().toPoint()), &pin_);
}

void TPinWidget::mouseReleaseEvent(QMouseEvent* event) {
    view_.PointerReleased(mapToGlobal(event->position().toPoint()), event->button(), &pin_);
}
