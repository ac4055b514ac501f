#pragma once
// The scrolling desktop: shows the engine desktop's modules and links on one surface, and turns
// the mouse into selections, moves, links and menus. Every press and its release belong to one
// gesture, whatever part of the desktop they land on.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QScrollArea>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/desktop/ports.h"
#include "gui/desktop/modulepanel.h"

namespace fw {
class TConnector;
class TFlarewaveSettings;
class TDesktop;
class TModule;
class TOutput;
}
class IDesktopHost;
class QPaintEvent;
class TDesktopCanvas;

// The pace of what follows the levels on screen (pins, the DMX monitor): the graphics interval,
// but no frame sooner than 40 ms after the last.
int GraphicsFrameMs(const fw::TFlarewaveSettings* settings);

class TDesktopView : public QScrollArea, public fw::IDesktopPort {
    Q_OBJECT
public:
    explicit TDesktopView(QWidget* parent);
    ~TDesktopView() override;

    void SetDesktop(fw::TDesktop* desktop) { desktop_ = desktop; }
    fw::TDesktop* Desktop() const { return desktop_; }
    void SetHost(IDesktopHost* host) { host_ = host; }
    IDesktopHost* Host() const { return host_; }
    // The surface the desktop is painted on; positions on it are desktop coordinates.
    QWidget* Canvas() const;
    const TPanelLook& Look() const { return look_; }

    // Where the popup was last opened, in desktop coordinates.
    QPoint PopupPoint() const { return popupPoint_; }
    void OpenPopup(const QPoint& point);

    TModulePanel* PanelOf(const fw::TModule& module) const;
    // The module and part under a desktop point; null when the point is on the empty desktop.
    fw::TModule* ModuleAt(QPoint point, TPanelPart* part = nullptr, fw::TConnector** pin = nullptr) const;
    // Where a pin lies on the desktop.
    QRect PinBounds(const fw::TConnector& pin) const;

    // Drags the module (with the selection when it is selected) from the grab point offset.
    // A module that is hidden (placed from the main menu, or pasted) follows the pointer until
    // a click drops it, or Esc or a right click removes it.
    void BeginModuleDrag(fw::TModule& module, const QPoint& offset);
    // A module, a band or a link follows the pointer.
    bool Dragging() const {
        return gesture_ == Gesture::Move || gesture_ == Gesture::Place || gesture_ == Gesture::Band ||
               gesture_ == Gesture::Link;
    }
    // Hidden modules that still follow the pointer.
    bool Placing() const { return gesture_ == Gesture::Place; }
    // Drops the modules being placed where the pointer is now.
    void DropPlaced();
    // Ends the gesture under way; what is being placed is removed.
    void CancelGesture();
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
    void CloseDetails(fw::TModule& module) override;
    void ModuleFaulted(fw::TModule& module, const std::string& message) override;

private:
    friend class TDesktopCanvas;
    enum class Gesture { None, Link, Move, Place, Band, Title, Settings, ModuleMenu, Unlink, Popup, Swallow };

    // Mouse and keys, from the canvas; points in desktop coordinates.
    void Pressed(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void Moved(QPoint point);
    void Released(QPoint point, Qt::MouseButton button);
    void EscapePressed();
    // A modal window opened over the desktop, or closed again.
    void LetGoForModal();
    void TakeBackAfterModal();
    // The screen shows the surface: whatever Qt asks to paint is copied from it.
    void CopyToScreen(QPainter& painter, const QPaintEvent& event);
    // Brings the surface up to date; false while nothing of the desktop is in view.
    bool PrepareSurface();
    void Paint(QPainter& painter, const QRect& area);
    void PaintFrame(QPainter& painter) const;
    QString ToolTipAt(QPoint point) const;
    // The faults of the module under the point, when a faulted module's face is there.
    QString FaultTipAt(QPoint point) const;

    void PressModule(fw::TModule& module, TPanelPart part, fw::TConnector* pin, QPoint point,
                     Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void Hover(QPoint point);
    void EndGesture();
    void FinishLink(QPoint point);
    void RenameAfterClick(fw::TModule& module);
    std::vector<fw::TModule*> CarriedModules() const;

    void PaintLinks(QPainter& painter, const QRect& area) const;
    QPoint LinkEnd(const fw::TConnector& pin) const;
    bool LinkShown(const fw::TOutput& output) const;
    QRect VisibleArea() const;
    void SetFrame(const QRect& frame);
    QRect DragFrame(const QPoint& point) const;
    QPoint ClampDrag(const QPoint& point) const;
    void DropModule(const QPoint& point);
    void FinishBand(const QPoint& point);
    void ShowPins();
    void CopyPinRows();
    // Everything in the area is painted anew at the next paint (not just changed pins).
    void Repaint(const QRect& area);
    void RepaintAll();
    void FindOverlaps();
    void ScheduleLayout();
    void UpdateCanvasSize();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:

    fw::TDesktop* desktop_ = nullptr;
    IDesktopHost* host_ = nullptr;
    TDesktopCanvas* canvas_;
    TPanelLook look_;
    QPoint popupPoint_;
    std::unordered_map<const fw::TModule*, std::unique_ptr<TModulePanel>> panels_;

    // The gesture under way, from the press that began it to its release.
    Gesture gesture_ = Gesture::None;
    Qt::MouseButton gestureButton_ = Qt::NoButton;
    fw::TModule* gestureModule_ = nullptr;
    fw::TConnector* gesturePin_ = nullptr;
    QPoint dragOffset_;
    QPoint bandStart_;
    QRect frame_; // the focus frame of a band or a drag; null for none

    // What is in view, painted here and copied to the screen. Pins are shown at most once a
    // frame: the frame paints the visible pins that look other than they were painted.
    QImage surface_;
    // Moves the surface's pixels by a scroll of the view: false when nothing of it stays in view.
    bool MoveSurface(QPoint scrolled, qreal ratio);
    QPoint surfaceOrigin_;
    QRegion stale_; // the part of the surface to paint anew
    bool pinsChanged_ = false;
    std::vector<QRect> shownPins_; // the pins a frame painted, for the screen to copy
    QTimer pinTimer_;
    bool overlapsStale_ = true; // panels moved: which lie under others is not known
    bool layoutPending_ = false;
};
