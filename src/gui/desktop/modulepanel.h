#pragma once
// The face of one module on the desktop surface: bevel, title, pins, colour strip, layer label,
// settings button and scene marker, painted from the engine module. A panel is no widget: the
// desktop paints all panels as one surface and tells the parts apart itself, so nothing ever
// stands between a panel and the pointer, and a repaint costs no widget clipping.

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QStaticText>

#include <array>
#include <string>

namespace fw {
class TConnector;
class TModule;
}
class QPainter;

// Fonts, pictures and texts made once for every panel of a desktop.
class TPanelLook {
public:
    TPanelLook();
    QFont TitleFont;
    QFont LayerFont;
    QFont PinFont;
    int TitleHeight = 0;
    int PinTextAscent = 0;
    QPixmap Settings;         // 10 x 5
    QPixmap SceneMarker[2];   // 5 x 5: [0] raised red (not used), [1] sunken green (used)
    QColor Face;              // the window-face colour: panels without a colour of their own

    // The number a pin shows, laid out once per number.
    const QStaticText& Number(int number) const;
    const QStaticText& LayerNumber(int layer) const { return layers_[static_cast<size_t>(layer)]; }

private:
    static constexpr int CachedNumbers = 1024;
    mutable std::array<QStaticText, CachedNumbers> numbers_;
    mutable std::array<bool, CachedNumbers> laidOut_{};
    mutable QStaticText other_;
    std::array<QStaticText, 10> layers_;
};

// What a point on a panel is.
enum class TPanelPart { Body, Title, Pin, Marker, Settings };

class TModulePanel {
public:
    explicit TModulePanel(fw::TModule& module) : module_(module) {}
    TModulePanel(const TModulePanel&) = delete;
    TModulePanel& operator=(const TModulePanel&) = delete;

    fw::TModule& Module() const { return module_; }
    // Where the panel is now, in desktop coordinates.
    QRect Bounds() const;
    // Where it was last painted: a moved panel repaints both places.
    QRect Painted;

    // Takes over the title when it changed.
    void Sync(const TPanelLook& look);
    // The part under a point of the panel (panel coordinates); pin is set for TPanelPart::Pin.
    TPanelPart PartAt(QPoint local, const TPanelLook& look, fw::TConnector** pin) const;
    QRect TitleRect(const TPanelLook& look) const;
    static QRect PinRect(const fw::TConnector& pin);

    // Paints the panel with the painter's origin at the panel's top-left corner.
    void Paint(QPainter& painter, const TPanelLook& look) const;
    static void PaintPin(QPainter& painter, const fw::TConnector& pin, const TPanelLook& look);

private:
    void PaintBevel(QPainter& painter, const TPanelLook& look) const;

    fw::TModule& module_;
    std::string titleSource_;
    QStaticText title_;
    int titleWidth_ = 0;
};

QColor ToQColor(uint32_t color);
