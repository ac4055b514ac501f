/*
 * Draws one module's panel on the desktop surface and tells which part of it lies under a point.
 * The shared look holds fonts, bitmaps and text laid out in advance, plus a cache of finished pin
 * faces, so that a repaint mostly copies pixmaps. The panel reads position, layout, colours and
 * state from its module at the time of the call; it keeps the laid-out title and a record of how
 * its pins were last shown. Sync must run before Paint when the title has changed, since Paint
 * draws the stored text and width. Painting fills the pin record, and PinChanged compares against
 * it to find pins that need another paint.
 */
#include "gui/desktop/modulepanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include "engine/module/color.h"
#include "engine/module/module.h"
#include "engine/module/pins.h"

QColor ToQColor(uint32_t c) { return QColor(fw::RedOf(c), fw::GreenOf(c), fw::BlueOf(c)); }

namespace {

QPixmap SettingsBitmap() {
    QPixmap pixmap(10, 5);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // Three 2 by 2 dots at x 0, 4 and 8; the last ends at column 9 and so fills the width of 10.
    for (int x : {0, 4, 8}) painter.fillRect(x, 2, 2, 2, Qt::black);
    return pixmap;
}

QPixmap SceneMarkerBitmap(bool used) {
    QPixmap pixmap(5, 5);
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, 5, 5, used ? QColor(0, 160, 0) : QColor(220, 0, 0));
    QColor light(255, 255, 255), dark(64, 64, 64);
    painter.setPen(used ? dark : light); // sunken: dark top-left; raised: light top-left
    painter.drawLine(0, 0, 4, 0);
    painter.drawLine(0, 0, 0, 4);
    // The second pair of lines starts at 1, so the corners (4,0) and (0,4) keep the colour of the
    // first pair.
    painter.setPen(used ? light : dark);
    painter.drawLine(4, 1, 4, 4);
    painter.drawLine(1, 4, 4, 4);
    return pixmap;
}

// Plain text keeps a title such as "<b>" from being read as markup. Preparing does the layout now,
// for this font; the painter must have the same font set when drawing, or Qt lays the text out
// again.
QStaticText LaidOut(const QString& text, const QFont& font) {
    QStaticText result(text);
    result.setTextFormat(Qt::PlainText);
    result.prepare(QTransform(), font);
    return result;
}

} // namespace

TPanelLook::TPanelLook()
    : TitleFont("MS Sans Serif", 8, QFont::Bold), LayerFont("Arial", 8, QFont::Bold), PinFont("Arial") {
    PinFont.setPixelSize(9);
    TitleHeight = QFontMetrics(TitleFont).height();
    Settings = SettingsBitmap();
    SceneMarker[0] = SceneMarkerBitmap(false);
    SceneMarker[1] = SceneMarkerBitmap(true);
    Face = QApplication::palette().color(QPalette::Window);
    // Entry 0 stays empty: the panel asks for a layer number only when the layer is above 0.
    for (int layer = 1; layer < 10; ++layer) layers_[static_cast<size_t>(layer)] = LaidOut(QString::number(layer), LayerFont);
}

// The reference points into the cache, which is emptied as a whole once it holds MostFaces
// entries. Draw with it at once, before asking for another face.
const QPixmap& TPanelLook::PinFace(uint32_t fill, uint32_t border, uint32_t text, int number) const {
    TFaceKey key{fill, border, text, number};
    auto it = faces_.find(key);
    if (it != faces_.end()) return it->second;
    if (faces_.size() >= MostFaces) faces_.clear();
    const int size = fw::TConnector::Size;
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap has device pixels, but painting goes on in logical units: at a ratio of 2, a size
    // of 12 would give 24 pixels a side, still addressed as 0 to 11.
    QPixmap face(QSize(size, size) * ratio);
    face.setDevicePixelRatio(ratio);
    QPainter painter(&face);
    painter.fillRect(0, 0, size, size, ToQColor(border));
    painter.fillRect(1, 1, size - 2, size - 2, ToQColor(fill));
    if (number >= 0) {
        const QStaticText digits = LaidOut(QString::number(number), PinFont);
        painter.setFont(PinFont);
        painter.setPen(ToQColor(text));
        painter.drawStaticText(size / 2 - static_cast<int>(digits.size().width()) / 2, 2, digits);
    }
    // Painting must end before the pixmap is put in the cache: Qt makes a deep copy of a pixmap
    // that is still being painted on.
    painter.end();
    return faces_.emplace(key, face).first->second;
}

QRect TModulePanel::Bounds() const { return QRect(module_.Left, module_.Top, module_.Width, module_.Height); }

void TModulePanel::Sync(const TPanelLook& look) {
    // Compares the raw bytes, which spares converting and laying out an unchanged title. An empty
    // title fails the second test and is laid out on each call.
    if (module_.GetTitle() == titleSource_ && !title_.text().isEmpty()) return;
    titleSource_ = module_.GetTitle();
    title_ = LaidOut(QString::fromLocal8Bit(titleSource_.c_str()), look.TitleFont);
    titleWidth_ = static_cast<int>(title_.size().width());
}

QRect TModulePanel::TitleRect(const TPanelLook& look) const {
    const fw::TModuleLayout& layout = module_.Layout();
    return QRect(layout.TitleLeft, layout.TitleTop, layout.TitleWidth, look.TitleHeight);
}

QRect TModulePanel::PinRect(const fw::TConnector& pin) {
    return QRect(pin.Left, pin.Top, fw::TConnector::Size, fw::TConnector::Size);
}

// The point is relative to the panel's top left corner, not to the desktop. It is not checked
// against the panel's bounds: whatever hits no part counts as Body. The pin pointer is written
// only when Pin is returned, and must not be null then.
TPanelPart TModulePanel::PartAt(QPoint p, const TPanelLook& look, fw::TConnector** pin) const {
    // Later parts lie over earlier ones: title, inputs, outputs, marker, strip, layer label,
    // settings button. The strip and the layer label count as the module itself.
    const fw::TModuleLayout& layout = module_.Layout();
    if (module_.HasSettings() && QRect(layout.SettingsLeft, 1, 10, 5).contains(p)) return TPanelPart::Settings;
    if (module_.Layer() > 0) {
        QRect label(2, 0, static_cast<int>(look.LayerNumber(module_.Layer()).size().width()), look.TitleHeight);
        if (label.contains(p)) return TPanelPart::Body;
    }
    // The strip's area counts as Body even when the module has the default colour and no strip is
    // painted.
    if (QRect(1, 1, layout.StripWidth, 5).contains(p)) return TPanelPart::Body;
    if (module_.TakesPartInScenes() &&
        QRect(layout.MarkerLeft, layout.MarkerTop, fw::TModule::MarkerSize, fw::TModule::MarkerSize).contains(p))
        return TPanelPart::Marker;
    // Counts down because Paint draws pins in rising order: where two overlap, the higher number
    // is on top and must be found first.
    for (int k = module_.OutputCount(); k >= 1; --k)
        if (PinRect(module_.Output(k)).contains(p)) {
            *pin = &module_.Output(k);
            return TPanelPart::Pin;
        }
    for (int n = module_.InputCount(); n >= 1; --n)
        if (PinRect(module_.Input(n)).contains(p)) {
            *pin = &module_.Input(n);
            return TPanelPart::Pin;
        }
    if (TitleRect(look).contains(p)) return TPanelPart::Title;
    return TPanelPart::Body;
}

void TModulePanel::PaintBevel(QPainter& painter, const TPanelLook& look, QPoint o) const {
    const int w = module_.Width, h = module_.Height, x = o.x(), y = o.y();
    painter.fillRect(x, y, w, h, look.Face);
    QColor light(255, 255, 255), shadow(128, 128, 128);
    bool lowered = module_.IsSelected();
    painter.setPen(lowered ? shadow : light);
    painter.drawLine(x, y, x + w - 1, y);
    painter.drawLine(x, y, x, y + h - 1);
    // This pair runs the full length and is drawn last, so it takes the top right and bottom left
    // corners. The -1 is there because drawLine includes its end point: a width of 100 ends at x +
    // 99.
    painter.setPen(lowered ? light : shadow);
    painter.drawLine(x + w - 1, y, x + w - 1, y + h - 1);
    painter.drawLine(x, y + h - 1, x + w - 1, y + h - 1);
}

TModulePanel::TPinLook TModulePanel::LookOf(const fw::TConnector& pin) {
    return TPinLook{pin.FillColor(), pin.BorderColor(), pin.ShownNumber()};
}

// Expects a pin of this module. The reference holds until the records are next resized, which also
// resets them all to the default look.
TModulePanel::TPinLook& TModulePanel::RecordOf(const fw::TConnector& pin) {
    // The rows may have changed with the module's settings: a look per pin shown.
    const size_t pins = static_cast<size_t>(module_.InputCount() + module_.OutputCount());
    if (pinLooks_.size() != pins) pinLooks_.assign(pins, TPinLook{});
    // Pin numbers start at 1 and outputs follow the inputs: with 4 inputs, input 1 is record 0 and
    // output 2 is record 5.
    int i = pin.IsOutput() ? module_.InputCount() + pin.Number() - 1 : pin.Number() - 1;
    return pinLooks_[static_cast<size_t>(i)];
}

// Compares without updating the record; PaintPin does that. A pin that changes and returns to its
// painted look before the next frame therefore needs no paint.
bool TModulePanel::PinChanged(const fw::TConnector& pin) { return !(RecordOf(pin) == LookOf(pin)); }

void TModulePanel::PaintPin(QPainter& painter, const fw::TConnector& pin, const TPanelLook& look, QPoint origin,
                            bool shown) {
    const int x = origin.x() + pin.Left, y = origin.y() + pin.Top;
    // A paint that is not shown puts the default look back, so the record never claims that the
    // screen has this look.
    RecordOf(pin) = shown ? LookOf(pin) : TPinLook{};
    int number = pin.ShownNumber();
    // A pin without a number passes 0 as text colour, so blank pins that differ only there share
    // one cached face.
    painter.drawPixmap(x, y, look.PinFace(pin.FillColor(), pin.BorderColor(), number < 0 ? 0 : pin.TextColor(), number));
}

// The drawing order is the reverse of the tests in PartAt; change both together, or a click will
// hit something other than what is seen on top.
void TModulePanel::Paint(QPainter& painter, const TPanelLook& look, bool shown) {
    const fw::TModuleLayout& layout = module_.Layout();
    const QPoint o(module_.Left, module_.Top);
    PaintBevel(painter, look, o);

    painter.setFont(look.TitleFont);
    painter.setPen(ToQColor(module_.TitleColor()));
    // Centres the title in its field: 50 wide in 80 starts 15 in. A title of 90 starts 5 to the
    // left and spills over both sides alike.
    painter.drawStaticText(o.x() + layout.TitleLeft + (layout.TitleWidth - titleWidth_) / 2, o.y() + layout.TitleTop,
                           title_);

    painter.setFont(look.PinFont);
    for (int n = 1; n <= module_.InputCount(); ++n) PaintPin(painter, module_.Input(n), look, o, shown);
    for (int k = 1; k <= module_.OutputCount(); ++k) PaintPin(painter, module_.Output(k), look, o, shown);
    if (module_.TakesPartInScenes())
        painter.drawPixmap(o.x() + layout.MarkerLeft, o.y() + layout.MarkerTop,
                           look.SceneMarker[module_.IsUsedForScene() ? 1 : 0]);
    if (module_.GetColor() != fw::clBtnFace)
        painter.fillRect(o.x() + 1, o.y() + 1, layout.StripWidth, 5, ToQColor(module_.GetColor()));
    if (module_.Layer() > 0) {
        painter.setFont(look.LayerFont);
        painter.setPen(QColor(128, 128, 128));
        painter.drawStaticText(o.x() + 2, o.y(), look.LayerNumber(module_.Layer()));
    }
    if (module_.HasSettings()) painter.drawPixmap(o.x() + layout.SettingsLeft, o.y() + 1, look.Settings);
    // Comes last so that nothing covers the mark. PartAt knows no such part, so clicks on it go to
    // what lies beneath.
    if (module_.Faulted()) PaintFaultMark(painter, o);
}

void TModulePanel::PaintFaultMark(QPainter& painter, QPoint o) const {
    // A red frame inside the bevel: a fault was caught here; the face's hint tells which.
    const QColor red(220, 0, 0);
    painter.setPen(QPen(red, 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the rectangle's edge, so an inset of 2 covers pixels 1 and
    // 2 and leaves the bevel at pixel 0 visible.
    painter.drawRect(QRectF(o.x() + 2, o.y() + 2, module_.Width - 4, module_.Height - 4));
    // A stopped module is crossed out in its lower left corner as well.
    if (module_.Stopped()) {
        // The cross spans 7 pixels each way: in a height of 40 it runs from 28 to 35, clear of the
        // frame at 37 and 38.
        const int x = o.x() + 4, y = o.y() + module_.Height - 12;
        painter.drawLine(x, y, x + 7, y + 7);
        painter.drawLine(x, y + 7, x + 7, y);
    }
}
