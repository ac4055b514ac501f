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
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
    QPixmap Settings;         // 10 x 5
    QPixmap SceneMarker[2];   // 5 x 5: [0] raised red (not used), [1] sunken green (used)
    QColor Face;              // the window-face colour: panels without a colour of their own

    // A pin as it looks, drawn once per look: a frame paints each changed pin with one copy.
    const QPixmap& PinFace(uint32_t fill, uint32_t border, uint32_t text, int number) const;
    const QStaticText& LayerNumber(int layer) const { return layers_[static_cast<size_t>(layer)]; }

private:
    struct TFaceKey {
        uint32_t fill, border, text;
        int number;
        bool operator==(const TFaceKey&) const = default;
    };
    struct TFaceHash {
        size_t operator()(const TFaceKey& k) const {
            return std::hash<uint64_t>()((uint64_t{k.fill} << 32 | k.border) ^ (uint64_t{k.text} << 16) ^
                                         static_cast<uint64_t>(k.number) * 0x9E3779B97F4A7C15ull);
        }
    };
    static constexpr size_t MostFaces = 4096; // shaded levels make many looks: keep memory bounded
    mutable std::unordered_map<TFaceKey, QPixmap, TFaceHash> faces_;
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
    // A visible panel in front of it covers part of it: its pins are painted with the rest.
    bool Overlapped = false;

    // Takes over the title when it changed.
    void Sync(const TPanelLook& look);
    // The part under a point of the panel (panel coordinates); pin is set for TPanelPart::Pin.
    TPanelPart PartAt(QPoint local, const TPanelLook& look, fw::TConnector** pin) const;
    QRect TitleRect(const TPanelLook& look) const;
    static QRect PinRect(const fw::TConnector& pin);

    // Paints the panel at its place; shown: the whole panel reaches the screen.
    void Paint(QPainter& painter, const TPanelLook& look, bool shown);
    // Paints one pin at its place, the panel's top-left corner at origin; the pin font must be
    // the painter's. shown: whether the whole pin reaches the screen, so its look is on record.
    void PaintPin(QPainter& painter, const fw::TConnector& pin, const TPanelLook& look, QPoint origin, bool shown);
    // Whether the pin looks other than it was last painted.
    bool PinChanged(const fw::TConnector& pin);
    // What was painted is no longer known: every pin counts as changed.
    void ForgetPins() { pinLooks_.clear(); }

private:
    void PaintBevel(QPainter& painter, const TPanelLook& look, QPoint origin) const;
    void PaintFaultMark(QPainter& painter, QPoint origin) const;

    fw::TModule& module_;
    std::string titleSource_;
    QStaticText title_;
    int titleWidth_ = 0;
    // How each pin was last painted, inputs then outputs; empty: not known.
    struct TPinLook {
        uint32_t fill = 0, border = 0;
        int number = -2;
        bool operator==(const TPinLook&) const = default;
    };
    static TPinLook LookOf(const fw::TConnector& pin);
    TPinLook& RecordOf(const fw::TConnector& pin);
    std::vector<TPinLook> pinLooks_;
};

QColor ToQColor(uint32_t color);
