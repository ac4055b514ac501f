/*
 * Paints the icon in three layers, each over the one before: background, flare and waves. The
 * drawing functions work in grid units, and FlarewaveIconPixmap scales the painter once, so one
 * drawing serves every size. As with any QPixmap, a QGuiApplication must exist first.
 */
#include "gui/ui/appicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace {

// The drawing is laid out on a 64 x 64 grid and scaled to the size asked for.
constexpr double Grid = 64.0;

void DrawBackground(QPainter& painter) {
    QLinearGradient sky(0, 0, 0, Grid);
    sky.setColorAt(0, QColor(10, 12, 40));
    sky.setColorAt(1, QColor(90, 20, 60));
    painter.setPen(Qt::NoPen);
    painter.setBrush(sky);
    painter.drawRoundedRect(QRectF(1, 1, Grid - 2, Grid - 2), 12, 12);
}

// The last colour stop is fully transparent and lies on the circle's radius of 17, so the glow
// fades out without an edge.
void DrawFlare(QPainter& painter) {
    const QPointF centre(41, 21);
    QRadialGradient glow(centre, 17);
    glow.setColorAt(0.0, QColor(255, 255, 235));
    glow.setColorAt(0.25, QColor(255, 225, 90));
    glow.setColorAt(0.6, QColor(255, 140, 40, 170));
    glow.setColorAt(1.0, QColor(255, 90, 30, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(centre, 17, 17);
    // Four thin rays make the glow read as a flare at the larger sizes.
    painter.setPen(QPen(QColor(255, 235, 170, 200), 1.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre - QPointF(19, 0), centre + QPointF(19, 0));
    painter.drawLine(centre - QPointF(0, 15), centre + QPointF(0, 15));
}

// Samples a sine of 1.25 periods at whole steps from x = 4 to 60. y grows downwards, so
// subtracting makes a positive sine rise. With baseline 44, amplitude 7 and phase 0 the line
// starts at y = 44 and ends on a crest at 37.
QPainterPath WavePath(double baseline, double amplitude, double phase) {
    QPainterPath path;
    for (double x = 4; x <= Grid - 4; x += 1) {
        double y = baseline - amplitude * std::sin((x - 4) / (Grid - 8) * 2 * M_PI * 1.25 + phase);
        if (x == 4)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    return path;
}

void DrawWaves(QPainter& painter) {
    QLinearGradient colours(0, 0, Grid, 0);
    colours.setColorAt(0, QColor(40, 200, 255));
    colours.setColorAt(1, QColor(255, 60, 170));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QBrush(colours), 5.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(WavePath(44, 7, 0));
    QColor faint(120, 220, 255, 150);
    painter.setPen(QPen(faint, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(WavePath(54, 4, 0.8));
}

} // namespace

QPixmap FlarewaveIconPixmap(int size) {
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents; the corners outside the rounded background must be
    // cleared.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pen widths scale as well: at size 16 the factor is 0.25, and the 5.5 wide wave becomes 1.375
    // pixels.
    painter.scale(size / Grid, size / Grid);
    DrawBackground(painter);
    DrawFlare(painter);
    DrawWaves(painter);
    return pixmap;
}

QIcon FlarewaveIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(FlarewaveIconPixmap(size));
    return icon;
}
