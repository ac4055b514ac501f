#pragma once
// The scrolling desktop: shows the engine desktop's modules and links, and turns the mouse
// into selections, moves, links and menus.

#include <QFont>
#include <QPoint>
#include <QScrollArea>

#include <unordered_map>

#include "engine/desktop/ports.h"

namespace fw {
class TConnector;
class TDesktop;
class TModule;
class TOutput;
}
class IDesktopHost;
class QRubberBand;
class TDesktopCanvas;
class TLinkOverlay;
class TModulePanel;
class TPinWidget;

class TDesktopView : public QScrollArea, public fw::IDesktopPort {
    Q_OBJECT
public:
    explicit TDesktopView(QWidget* parent);
    ~TDesktopView() override;

    void SetDesktop(fw::TDesktop* desktop) { desktop_ = desktop; }
    fw::TDesktop* Desktop() const { return desktop_; }
    void SetHost(IDesktopHost* host) { host_ = host; }
    IDesktopHost* Host() const { return host_; }
    QWidget* Canvas() const;
    QFont TitleFont() const { return titleFont_; }

    // Where the popup was last opened, in desktop coordinates.
    QPoint PopupPoint() const { return popupPoint_; }
    void OpenPopup(const QPoint& point);
    QPoint DragOffset;

    TModulePanel* PanelOf(const fw::TModule& module) const;
    TPinWidget* PinWidgetOf(const fw::TConnector& pin) const;
    // The pin under a screen point, or null.
    fw::TConnector* PinAt(const QPoint& globalPos) const;

    // Mouse gestures, fed by the canvas, the panels and the pins.
    void BeginLinkDrag(fw::TConnector& pin);
    // Drags the module (with the selection when it is selected) from the grab point offset.
    // A module placed from the main menu is hidden and follows the pointer until a click.
    void BeginModuleDrag(fw::TModule& module, const QPoint& offset);
    void BeginBand(const QPoint& point, bool add);
    void PointerMoved(const QPoint& globalPos, fw::TConnector* pin);
    void PointerReleased(const QPoint& globalPos, Qt::MouseButton button, fw::TConnector* pin,
                         fw::TModule* module = nullptr);
    bool Dragging() const { return mode_ != Mode::None; }
    // Removes the link highlight and the pin texts of the status bar.
    void ClearHighlight();

    // fw::IDesktopPort
    void* CreatePanel(fw::TModule& module) override;
    void ModuleDestroying(fw::TModule& module) override;
    void DestroyPanel(fw::TModule& module) override;
    void ModuleChanged(fw::TModule& module) override;
    void PinChanged(fw::TConnector& pin) override;
    void ZOrderChanged() override;
    void LinksChanged() override;
    void SetVisible(bool visible) override { setVisible(visible); }
    int TitleWidth(const std::string& title) override;

    // Paints the links below the panels (the highlighted one goes on the overlay above them).
    void PaintLinks(QPainter& painter) const;
    void PaintHighlight(QPainter& painter) const;

private:
    enum class Mode { None, Link, Module, Band };

    QPoint ToCanvas(const QPoint& globalPos) const;
    QPoint LinkEnd(const fw::TConnector& pin) const;
    bool LinkShown(const fw::TOutput& output) const;
    QRect DragFrame(const QPoint& canvasPos) const;
    QPoint ClampDrag(const QPoint& canvasPos) const;
    void DropModule(const QPoint& canvasPos);
    void FinishBand(const QPoint& canvasPos);
    void ScheduleLayout();
    void UpdateCanvasSize();

    fw::TDesktop* desktop_ = nullptr;
    IDesktopHost* host_ = nullptr;
    TDesktopCanvas* canvas_;
    TLinkOverlay* overlay_;
    QRubberBand* frame_;
    QFont titleFont_;
    QPoint popupPoint_;
    std::unordered_map<const fw::TModule*, TModulePanel*> panels_;
    std::unordered_map<const fw::TConnector*, TPinWidget*> pins_;

    Mode mode_ = Mode::None;
    fw::TConnector* dragPin_ = nullptr;
    fw::TModule* dragModule_ = nullptr;
    QPoint bandStart_;
    bool layoutPending_ = false;
};
