#pragma once
// The face of one module on the desktop: bevel, title, pins, colour strip, layer label,
// settings button and scene marker, all following the engine module.

#include <QFrame>

#include <vector>

namespace fw {
class TModule;
}
class QLabel;
class TDesktopView;
class TPinWidget;

class TModulePanel : public QFrame {
    Q_OBJECT
public:
    TModulePanel(fw::TModule& module, TDesktopView& view, QWidget* parent);

    fw::TModule& Module() const { return module_; }
    // Builds the pin widgets once the module has its pins.
    void BuildPins();
    bool Built() const { return built_; }
    // Drops the pin widgets: the engine frees the pins next.
    void DropPins();
    // Takes over geometry, title, colours, layer, selection and scene flag from the module.
    void Sync();
    const std::vector<TPinWidget*>& Pins() const { return pins_; }
    QLabel* Title() const { return title_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    fw::TModule& module_;
    TDesktopView& view_;
    QLabel* title_;
    QWidget* strip_;
    QLabel* layerLabel_;
    QLabel* marker_ = nullptr;
    QLabel* settingsButton_ = nullptr;
    std::vector<TPinWidget*> pins_;
    bool built_ = false;
};

// The pictures the panels show, drawn at their sizes.
QPixmap SettingsBitmap();                // 10 x 5
QPixmap SceneMarkerBitmap(bool used);    // 5 x 5: a raised red or a sunken green button
