#include "gui/desktop/desktopview.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "engine/app/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/desktop/desktophost.h"
#include "gui/desktop/modulepanel.h"
#include "gui/desktop/pinwidget.h"

// The widget inside the scroll area that holds the panels and paints the links under them.
class TDesktopCanvas : public QWidget {
public:
    explicit TDesktopCanvas(TDesktopView& view) : QWidget(&view), view_(view) {
        setObjectName("desktopCanvas");
        setMouseTracking(true);
        setAutoFillBackground(true);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_.PaintLinks(painter);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (view_.Dragging()) return;
        if (event->button() == Qt::LeftButton)
            view_.BeginBand(event->position().toPoint(), event->modifiers() & Qt::ControlModifier);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        view_.PointerMoved(mapToGlobal(event->position().toPoint()), nullptr);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        view_.PointerReleased(mapToGlobal(event->position().toPoint()), event->button(), nullptr);
    }

private:
    TDesktopView& view_;
};

// Above the panels, invisible to the mouse: the highlighted link runs over the modules.
class TLinkOverlay : public QWidget {
public:
    TLinkOverlay(TDesktopView& view, QWidget* parent) : QWidget(parent), view_(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_.PaintHighlight(painter);
    }

private:
    TDesktopView& view_;
};

TDesktopView::TDesktopView(QWidget* parent)
    : QScrollArea(parent), titleFont_("MS Sans Serif", 8, QFont::Bold) {
    setObjectName("desktop");
    setFrameShape(QFrame::NoFrame);
    canvas_ = new TDesktopCanvas(*this);
    setWidget(canvas_);
    setWidgetResizable(false);
    overlay_ = new TLinkOverlay(*this, canvas_);
    frame_ = new QRubberBand(QRubberBand::Rectangle, canvas_);
    frame_->setObjectName("focusFrame");
    UpdateCanvasSize();
}

TDesktopView::~TDesktopView() = default;

QWidget* TDesktopView::Canvas() const { return canvas_; }

QPoint TDesktopView::ToCanvas(const QPoint& globalPos) const { return canvas_->mapFromGlobal(globalPos); }

TModulePanel* TDesktopView::PanelOf(const fw::TModule& module) const {
    auto it = panels_.find(&module);
    return it == panels_.end() ? nullptr : it->second;
}

TPinWidget* TDesktopView::PinWidgetOf(const fw::TConnector& pin) const {
    auto it = pins_.find(&pin);
    return it == pins_.end() ? nullptr : it->second;
}

fw::TConnector* TDesktopView::PinAt(const QPoint& globalPos) const {
    for (QWidget* w = canvas_->childAt(ToCanvas(globalPos)); w; w = w->parentWidget())
        if (auto* pin = qobject_cast<TPinWidget*>(w)) return &pin->Pin();
    return nullptr;
}

// ---- the engine's port

void* TDesktopView::CreatePanel(fw::TModule& module) {
    auto* panel = new TModulePanel(module, *this, canvas_);
    panels_[&module] = panel;
    return reinterpret_cast<void*>(panel->winId());
}

void TDesktopView::ModuleDestroying(fw::TModule& module) {
    if (dragModule_ == &module) {
        mode_ = Mode::None;
        dragModule_ = nullptr;
        frame_->hide();
        canvas_->releaseMouse();
    }
    if (dragPin_ && &dragPin_->Owner() == &module) {
        mode_ = Mode::None;
        dragPin_ = nullptr;
    }
    if (TModulePanel* panel = PanelOf(module)) {
        for (TPinWidget* pin : panel->Pins()) pins_.erase(&pin->Pin());
        panel->DropPins();
    }
}

void TDesktopView::DestroyPanel(fw::TModule& module) {
    auto it = panels_.find(&module);
    if (it == panels_.end()) return;
    for (TPinWidget* pin : it->second->Pins()) pins_.erase(&pin->Pin());
    delete it->second;
    panels_.erase(it);
    ScheduleLayout();
}

void TDesktopView::ModuleChanged(fw::TModule& module) {
    TModulePanel* panel = PanelOf(module);
    if (!panel) return;
    if (!panel->Built() && module.Width > 0) { // the first change after the module's layout
        panel->BuildPins();
        for (TPinWidget* pin : panel->Pins()) pins_[&pin->Pin()] = pin;
    }
    panel->Sync();
    ScheduleLayout();
}

void TDesktopView::PinChanged(fw::TConnector& pin) {
    if (TPinWidget* widget = PinWidgetOf(pin)) widget->update();
}

void TDesktopView::ZOrderChanged() { ScheduleLayout(); }

void TDesktopView::LinksChanged() {
    canvas_->update();
    overlay_->update();
}

int TDesktopView::TitleWidth(const std::string& title) {
    return QFontMetrics(titleFont_).horizontalAdvance(QString::fromLocal8Bit(title.c_str()));
}

void TDesktopView::ScheduleLayout() {
    // Loading a desktop changes many modules at once: restack and resize once afterwards.
    if (layoutPending_) return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutPending_ = false;
        UpdateCanvasSize();
        if (desktop_)
            for (fw::TModule* m : desktop_->Modules())
                if (TModulePanel* panel = PanelOf(*m)) panel->raise();
        overlay_->raise();
        frame_->raise();
        LinksChanged();
    });
}

void TDesktopView::UpdateCanvasSize() {
    int right = viewport()->width(), bottom = viewport()->height();
    if (desktop_)
        for (fw::TModule* m : desktop_->Modules()) {
            right = std::max(right, m->Left + m->Width + 20);
            bottom = std::max(bottom, m->Top + m->Height + 20);
        }
    canvas_->resize(right, bottom);
    overlay_->setGeometry(canvas_->rect());
}

// ---- links

QPoint TDesktopView::LinkEnd(const fw::TConnector& pin) const {
    return QPoint(pin.Owner().Left + pin.Left + 9, pin.Owner().Top + pin.Top + 9);
}

bool TDesktopView::LinkShown(const fw::TOutput& output) const {
    return output.IsLinked() && output.Owner().IsVisible() && output.TargetModule()->IsVisible();
}

void TDesktopView::PaintLinks(QPainter& painter) const {
    if (!desktop_ || desktop_->PaintSuspended() || !desktop_->Host().Settings.PaintUnpoweredLines) return;
    painter.setPen(QPen(QColor(128, 128, 128), 2));
    for (fw::TModule* m : desktop_->Modules())
        for (int k = 1; k <= m->OutputCount(); ++k) {
            const fw::TOutput& output = m->Output(k);
            if (LinkShown(output)) painter.drawLine(LinkEnd(output), LinkEnd(*output.Target()));
        }
}

void TDesktopView::PaintHighlight(QPainter& painter) const {
    if (!desktop_ || desktop_->PaintSuspended()) return;
    const fw::TOutput* output = desktop_->HighlightedOutput();
    if (!output || !LinkShown(*output)) return;
    painter.setPen(QPen(QColor(255, 0, 0), 2));
    painter.drawLine(LinkEnd(*output), LinkEnd(*output->Target()));
}

void TDesktopView::ClearHighlight() {
    if (desktop_) desktop_->Unhighlight();
    if (host_) host_->ShowPinStatus(nullptr);
}

// ---- gestures

void TDesktopView::BeginLinkDrag(fw::TConnector& pin) {
    if (!host_ || host_->Locked()) return;
    if (desktop_) desktop_->Unhighlight();
    mode_ = Mode::Link;
    dragPin_ = &pin;
    canvas_->setCursor(Qt::DragLinkCursor);
}

void TDesktopView::BeginModuleDrag(fw::TModule& module, const QPoint& offset) {
    if (!module.IsSelected()) desktop_->SelectAll(false);
    DragOffset = offset;
    dragModule_ = &module;
    mode_ = Mode::Module;
    if (!module.IsVisible()) canvas_->grabMouse(); // placed from the main menu: no button is held
    frame_->setGeometry(DragFrame(QPoint(module.Left, module.Top) + offset));
    frame_->show();
}

void TDesktopView::BeginBand(const QPoint& point, bool add) {
    if (!host_ || host_->Locked() || !desktop_) return;
    if (!add) desktop_->SelectAll(false);
    bandStart_ = point;
    mode_ = Mode::Band;
}

QRect TDesktopView::DragFrame(const QPoint& canvasPos) const {
    fw::TBounds b = desktop_->SelectionBounds();
    if (!b.Any) b = {dragModule_->Top, dragModule_->Left, dragModule_->Height, dragModule_->Width, true};
    QPoint delta = canvasPos - DragOffset - QPoint(dragModule_->Left, dragModule_->Top);
    return QRect(b.Left + delta.x(), b.Top + delta.y(), b.Width, b.Height);
}

QPoint TDesktopView::ClampDrag(const QPoint& canvasPos) const {
    // The group may not leave the visible desktop to the right or bottom, nor have its
    // top-left corner above or left of the desktop's origin.
    fw::TBounds b = desktop_->SelectionBounds();
    if (!b.Any) b = {dragModule_->Top, dragModule_->Left, dragModule_->Height, dragModule_->Width, true};
    int minX = dragModule_->Left + DragOffset.x() - b.Left;
    int minY = dragModule_->Top + DragOffset.y() - b.Top;
    int maxX = horizontalScrollBar()->value() + viewport()->width();
    int maxY = verticalScrollBar()->value() + viewport()->height();
    return QPoint(std::clamp(canvasPos.x(), minX, std::max(minX, maxX)),
                  std::clamp(canvasPos.y(), minY, std::max(minY, maxY)));
}

void TDesktopView::PointerMoved(const QPoint& globalPos, fw::TConnector* pin) {
    QPoint point = ToCanvas(globalPos);
    switch (mode_) {
    case Mode::Module:
        frame_->setGeometry(DragFrame(ClampDrag(point)));
        return;
    case Mode::Band:
        frame_->setGeometry(QRect(bandStart_, point).normalized());
        frame_->show();
        return;
    case Mode::Link:
        return;
    case Mode::None:
        break;
    }
    if (!pin) return ClearHighlight();
    if (host_ && host_->Locked()) return;
    if (host_) host_->ShowPinStatus(pin);
    if (!desktop_) return;
    if (pin->IsOutput())
        desktop_->Highlight(static_cast<fw::TOutput&>(*pin));
    else if (fw::TOutput* source = static_cast<fw::TInput*>(pin)->Source())
        desktop_->Highlight(*source);
    else
        desktop_->Unhighlight();
}

void TDesktopView::PointerReleased(const QPoint& globalPos, Qt::MouseButton button, fw::TConnector* pin,
                                   fw::TModule* module) {
    QPoint point = ToCanvas(globalPos);
    Mode mode = mode_;
    mode_ = Mode::None;
    switch (mode) {
    case Mode::Link: {
        canvas_->unsetCursor();
        fw::TConnector* dragged = dragPin_;
        dragPin_ = nullptr;
        fw::TConnector* target = PinAt(globalPos);
        if (target && dragged && host_) host_->RunCommand([&] { desktop_->LinkByDrag(*dragged, *target); });
        return;
    }
    case Mode::Module:
        DropModule(ClampDrag(point));
        return;
    case Mode::Band:
        if (button == Qt::LeftButton) FinishBand(point);
        return;
    case Mode::None:
        break;
    }
    if (button != Qt::RightButton || !host_ || host_->Locked()) return;
    if (pin) {
        desktop_->Unhighlight();
        host_->RunCommand([&] { pin->Disconnect(); });
    } else if (module) {
        desktop_->ContextModule = module;
        if (!module->IsSelected()) {
            desktop_->SelectAll(false);
            module->SetSelected(true);
        }
        host_->OpenContextMenu(*module, globalPos);
    } else {
        OpenPopup(point);
    }
}

void TDesktopView::OpenPopup(const QPoint& point) {
    popupPoint_ = point;
    if (host_) host_->OpenPopupMenu(canvas_->mapToGlobal(point));
}

void TDesktopView::DropModule(const QPoint& canvasPos) {
    canvas_->releaseMouse();
    frame_->hide();
    fw::TModule* source = dragModule_;
    dragModule_ = nullptr;
    if (!source || !desktop_) return;
    QPoint place = canvasPos - DragOffset;
    QPoint delta = place - QPoint(source->Left, source->Top);
    source->SetBounds(place.x(), place.y());
    for (fw::TModule* m : desktop_->Selection())
        if (m != source) m->SetBounds(m->Left + delta.x(), m->Top + delta.y());
    if (!source->IsVisible()) {
        source->SetVisible(true);
        for (fw::TModule* m : desktop_->Selection()) m->SetVisible(true);
    }
    LinksChanged();
}

void TDesktopView::FinishBand(const QPoint& canvasPos) {
    frame_->hide();
    int left = std::min(bandStart_.x(), canvasPos.x()), right = std::max(bandStart_.x(), canvasPos.x());
    int top = std::min(bandStart_.y(), canvasPos.y()), bottom = std::max(bandStart_.y(), canvasPos.y());
    for (fw::TModule* m : desktop_->Modules())
        if (m->IsVisible() && top < m->Top + m->Height && m->Top < bottom && left < m->Left + m->Width &&
            m->Left < right)
            m->SetSelected(true);
}
