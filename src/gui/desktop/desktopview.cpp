#include "gui/desktop/desktopview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/errors.h"
#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/module_line.h"
#include "engine/module/module.h"
#include "gui/desktop/desktophost.h"

namespace {

bool OverlapsStrictly(const QRect& band, const fw::TModule& m) {
    return band.top() < m.Top + m.Height && m.Top < band.bottom() && band.left() < m.Left + m.Width &&
           m.Left < band.right();
}

// A hint does not wrap plain text, and a message may be longer than the screen is wide: lines
// are broken at blanks past this many characters.
QString WrappedLines(const QString& text) {
    constexpr int Longest = 90;
    QString result;
    int run = 0;
    for (QChar c : text) {
        if (c == '\n') {
            run = 0;
        } else if (c.isSpace() && run >= Longest) {
            c = '\n';
            run = 0;
        } else {
            ++run;
        }
        result += c;
    }
    return result;
}

} // namespace

int GraphicsFrameMs(const fw::TFlarewaveSettings* settings) {
    // At 100 passes a second the eye cannot follow every pass, and each frame costs the pass time.
    constexpr int ShortestFrameMs = 40;
    return std::max(ShortestFrameMs, settings ? settings->IntervalGraphics : 0);
}

// The one widget of the desktop: paints links and panels and takes every press, move and
// release, so a gesture begun anywhere on the desktop ends where it began.
class TDesktopCanvas : public QWidget {
public:
    explicit TDesktopCanvas(TDesktopView& view) : QWidget(&view), view_(view) {
        setObjectName("desktopCanvas");
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent); // the paint fills what it repaints
        setFocusPolicy(Qt::ClickFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        view_.CopyToScreen(painter, *event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        view_.Pressed(event->position().toPoint(), event->button(), event->modifiers());
    }
    void mouseMoveEvent(QMouseEvent* event) override { view_.Moved(event->position().toPoint()); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        view_.Released(event->position().toPoint(), event->button());
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && view_.Dragging()) {
            view_.EscapePressed();
            return;
        }
        QWidget::keyPressEvent(event); // ignored: on to the window and its shortcuts
    }
    bool event(QEvent* event) override {
        // Qt tells every widget of a window that a modal window opened or closed over it.
        if (event->type() == QEvent::WindowBlocked) view_.LetGoForModal();
        if (event->type() == QEvent::WindowUnblocked) view_.TakeBackAfterModal();
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // A fault mark always tells what it marks, hints shown or not.
            QString tip = view_.FaultTipAt(help->pos());
            if (tip.isEmpty()) tip = view_.ToolTipAt(help->pos());
            if (tip.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(help->globalPos(), tip, this);
            return true;
        }
        return QWidget::event(event);
    }

private:
    TDesktopView& view_;
};

TDesktopView::TDesktopView(QWidget* parent) : QScrollArea(parent) {
    setObjectName("desktop");
    setFrameShape(QFrame::NoFrame);
    canvas_ = new TDesktopCanvas(*this);
    setWidget(canvas_);
    setWidgetResizable(false);
    shownPins_.reserve(4096);
    connect(&pinTimer_, &QTimer::timeout, this, [this] { ShowPins(); });
    UpdateCanvasSize();
}

TDesktopView::~TDesktopView() = default;

QWidget* TDesktopView::Canvas() const { return canvas_; }

TModulePanel* TDesktopView::PanelOf(const fw::TModule& module) const {
    auto it = panels_.find(&module);
    return it == panels_.end() ? nullptr : it->second.get();
}

fw::TModule* TDesktopView::ModuleAt(QPoint point, TPanelPart* part, fw::TConnector** pin) const {
    if (!desktop_) return nullptr;
    const std::vector<fw::TModule*>& modules = desktop_->Modules();
    for (auto it = modules.rbegin(); it != modules.rend(); ++it) { // the front module first
        fw::TModule& m = **it;
        if (!m.IsVisible() || !QRect(m.Left, m.Top, m.Width, m.Height).contains(point)) continue;
        const TModulePanel* panel = PanelOf(m);
        if (!panel) continue;
        fw::TConnector* hit = nullptr;
        TPanelPart found = panel->PartAt(point - QPoint(m.Left, m.Top), look_, &hit);
        if (part) *part = found;
        if (pin) *pin = hit;
        return &m;
    }
    return nullptr;
}

QRect TDesktopView::PinBounds(const fw::TConnector& pin) const {
    return TModulePanel::PinRect(pin).translated(pin.Owner().Left, pin.Owner().Top);
}

// ---- the engine's port

void* TDesktopView::CreatePanel(fw::TModule& module) {
    auto& panel = panels_[&module];
    panel = std::make_unique<TModulePanel>(module);
    return panel.get(); // the handle create() gets: one per panel, valid for the module's life
}

void TDesktopView::ModuleDestroying(fw::TModule& module) {
    bool involved = gestureModule_ == &module || (gesturePin_ && &gesturePin_->Owner() == &module) ||
                    (gesture_ == Gesture::Place && module.IsSelected());
    if (involved) EndGesture();
}

void TDesktopView::DestroyPanel(fw::TModule& module) {
    auto it = panels_.find(&module);
    if (it == panels_.end()) return;
    Repaint(it->second->Painted);
    panels_.erase(it);
    ScheduleLayout();
}

void TDesktopView::ModuleChanged(fw::TModule& module) {
    TModulePanel* panel = PanelOf(module);
    if (!panel) return;
    panel->Sync(look_);
    QRect now = panel->Bounds();
    Repaint(panel->Painted.united(now));
    panel->Painted = now;
    ScheduleLayout();
}

void TDesktopView::ModuleFaulted(fw::TModule& module, const std::string& message) {
    ModuleChanged(module); // the mark
    if (host_) host_->ModuleFaulted(module, message);
}

void TDesktopView::PinChanged(fw::TConnector&) {
    // Called at every change of every pin: the frame finds the changed ones, once a frame.
    if (pinsChanged_) return;
    pinsChanged_ = true;
    if (pinTimer_.isActive()) return;
    ShowPins(); // the first change shows at once, the frames follow
    pinTimer_.start(desktop_ ? GraphicsFrameMs(&desktop_->Host().Settings) : GraphicsFrameMs(nullptr));
}

void TDesktopView::ShowPins() {
    if (!pinsChanged_ || !desktop_ || !isVisible()) {
        pinTimer_.stop();
        return;
    }
    pinsChanged_ = false;
    if (overlapsStale_) FindOverlaps();
    if (!PrepareSurface()) return;
    // The changed pins go straight onto the surface; the screen copies their rows.
    const QRect visible = VisibleArea();
    QPainter painter(&surface_);
    painter.translate(-visible.topLeft());
    painter.setFont(look_.PinFont);
    for (fw::TModule* m : desktop_->Modules()) {
        if (!m->IsVisible() || !QRect(m->Left, m->Top, m->Width, m->Height).intersects(visible)) continue;
        TModulePanel* panel = PanelOf(*m);
        if (!panel) continue;
        auto show = [&](fw::TConnector& pin) {
            if (!panel->PinChanged(pin)) return;
            QRect bounds = PinBounds(pin);
            if (panel->Overlapped) return Repaint(bounds); // a panel in front covers part of it
            panel->PaintPin(painter, pin, look_, QPoint(m->Left, m->Top), visible.contains(bounds));
            shownPins_.push_back(bounds);
        };
        for (int n = 1; n <= m->InputCount(); ++n) show(m->Input(n));
        for (int k = 1; k <= m->OutputCount(); ++k) show(m->Output(k));
    }
    if (!frame_.isNull()) PaintFrame(painter);
    CopyPinRows();
}

void TDesktopView::CopyPinRows() {
    // The screen copies the pins a frame painted, a row of pins at a time: few rectangles for
    // Qt to merge and the X server to take, and little besides the pins themselves.
    std::sort(shownPins_.begin(), shownPins_.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRect row;
    for (const QRect& pin : shownPins_) {
        if (!row.isNull() && pin.top() == row.top()) {
            row.setRight(pin.right());
            continue;
        }
        if (!row.isNull()) canvas_->update(row);
        row = pin;
    }
    if (!row.isNull()) canvas_->update(row);
    shownPins_.clear();
}

void TDesktopView::ZOrderChanged() {
    RepaintAll();
    ScheduleLayout();
}

void TDesktopView::LinksChanged() { RepaintAll(); }

void TDesktopView::Repaint(const QRect& area) {
    stale_ += area;
    canvas_->update(area);
}

void TDesktopView::RepaintAll() { Repaint(VisibleArea()); }

bool TDesktopView::PrepareSurface() {
    // The surface holds what is in view, at the screen's pixel ratio; it follows the view.
    const QRect visible = VisibleArea();
    if (visible.isEmpty()) return false;
    const qreal ratio = canvas_->devicePixelRatioF();
    const QSize size = visible.size() * ratio;
    if (surface_.size() != size || surface_.devicePixelRatio() != ratio) {
        surface_ = QImage(size, QImage::Format_RGB32); // opaque, as the screen's: copies are plain copies
        surface_.setDevicePixelRatio(ratio);
        surfaceOrigin_ = QPoint(INT_MIN, INT_MIN);
    }
    if (surfaceOrigin_ != visible.topLeft()) { // scrolled: what stays in view moves, the rest is new
        const bool fresh = surfaceOrigin_ == QPoint(INT_MIN, INT_MIN); // nothing painted yet
        const QRect before(surfaceOrigin_, visible.size());
        if (fresh || !MoveSurface(visible.topLeft() - surfaceOrigin_, ratio)) stale_ = visible;
        else stale_ += QRegion(visible) - QRegion(before);
        surfaceOrigin_ = visible.topLeft();
    }
    if (stale_.isEmpty()) return true;
    QRegion stale = stale_ & visible;
    stale_ = QRegion();
    QPainter painter(&surface_);
    painter.translate(-visible.topLeft());
    for (const QRect& area : stale) {
        painter.setClipRect(area);
        Paint(painter, area);
    }
    return true;
}

bool TDesktopView::MoveSurface(QPoint scrolled, qreal ratio) {
    // Only whole pixels of the surface can move; at a fractional ratio everything is painted anew.
    const QPointF exact = QPointF(scrolled) * ratio;
    const int dx = qRound(exact.x()), dy = qRound(exact.y());
    if (!qFuzzyCompare(exact.x() + 1, dx + 1.0) || !qFuzzyCompare(exact.y() + 1, dy + 1.0)) return false;
    const int width = surface_.width(), height = surface_.height();
    if (std::abs(dx) >= width || std::abs(dy) >= height) return false;
    // The pixel at (x, y) takes the one at (x + dx, y + dy): rows in the order that reads each
    // before it is written over.
    const qsizetype line = surface_.bytesPerLine();
    uchar* bits = surface_.bits();
    const size_t bytes = static_cast<size_t>(width - std::abs(dx)) * 4; // RGB32
    const int from = std::max(dx, 0) * 4, to = std::max(-dx, 0) * 4;
    auto move = [&](int y) { std::memmove(bits + y * line + to, bits + (y + dy) * line + from, bytes); };
    if (dy >= 0)
        for (int y = 0; y < height - dy; ++y) move(y);
    else
        for (int y = height - 1; y >= -dy; --y) move(y);
    return true;
}

void TDesktopView::CopyToScreen(QPainter& painter, const QPaintEvent& event) {
    // The screen shows the surface: whatever Qt asks to paint, the surface has it right.
    if (!PrepareSurface()) return painter.fillRect(event.rect(), look_.Face);
    const QRect visible = VisibleArea();
    const qreal ratio = surface_.devicePixelRatio();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : event.region()) {
        QRect part = r & visible;
        if (part.isEmpty()) continue;
        QRectF source(QPointF(part.topLeft() - visible.topLeft()) * ratio, QSizeF(part.size()) * ratio);
        painter.drawImage(QRectF(part), surface_, source);
    }
}

void TDesktopView::FindOverlaps() {
    // Once per change of the layout, not per frame: which visible panels lie under another.
    // A sweep from left to right compares each panel only with those it could touch.
    overlapsStale_ = false;
    if (!desktop_) return;
    struct Entry {
        QRect bounds;
        size_t order; // position in Modules: a later one lies in front
        TModulePanel* panel;
    };
    std::vector<Entry> entries;
    const std::vector<fw::TModule*>& modules = desktop_->Modules();
    for (size_t i = 0; i < modules.size(); ++i) {
        TModulePanel* panel = PanelOf(*modules[i]);
        if (!panel) continue;
        panel->Overlapped = false;
        if (modules[i]->IsVisible()) entries.push_back({panel->Bounds(), i, panel});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.bounds.left() < b.bounds.left(); });
    std::vector<const Entry*> open; // begun left of here and not yet ended
    for (const Entry& e : entries) {
        std::erase_if(open, [&](const Entry* o) { return o->bounds.right() < e.bounds.left(); });
        for (const Entry* o : open)
            if (o->bounds.intersects(e.bounds)) (o->order < e.order ? o->panel : e.panel)->Overlapped = true;
        open.push_back(&e);
    }
}

void TDesktopView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    UpdateCanvasSize();
    RepaintAll(); // more of the desktop comes into view
}

int TDesktopView::TitleWidth(const std::string& title) {
    return QFontMetrics(look_.TitleFont).horizontalAdvance(QString::fromLocal8Bit(title.c_str()));
}

void TDesktopView::CloseDetails(fw::TModule& module) {
    if (host_) host_->CloseDetails(module);
}

void TDesktopView::ScheduleLayout() {
    // Loading a desktop changes many modules at once: resize the surface and find which panels
    // lie under others once afterwards; until then pin frames take none for uncovered.
    overlapsStale_ = true;
    if (layoutPending_) return;
    layoutPending_ = true;
    QTimer::singleShot(0, this, [this] {
        layoutPending_ = false;
        UpdateCanvasSize();
        FindOverlaps();
    });
}

void TDesktopView::UpdateCanvasSize() {
    int right = viewport()->width(), bottom = viewport()->height();
    if (desktop_)
        for (fw::TModule* m : desktop_->Modules()) {
            right = std::max(right, m->Left + m->Width + 20);
            bottom = std::max(bottom, m->Top + m->Height + 20);
        }
    if (canvas_->size() != QSize(right, bottom)) canvas_->resize(right, bottom);
}

QRect TDesktopView::VisibleArea() const { return QRect(-canvas_->pos(), viewport()->size()); }

// ---- painting

QPoint TDesktopView::LinkEnd(const fw::TConnector& pin) const {
    return QPoint(pin.Owner().Left + pin.Left + 9, pin.Owner().Top + pin.Top + 9);
}

bool TDesktopView::LinkShown(const fw::TOutput& output) const {
    return output.IsLinked() && output.Owner().IsVisible() && output.TargetModule()->IsVisible();
}

void TDesktopView::PaintLinks(QPainter& painter, const QRect& area) const {
    // Under the panels, the highlighted one with the others: nothing ever lies over a module.
    if (desktop_->PaintSuspended()) return;
    const fw::TOutput* highlighted = desktop_->HighlightedOutput();
    if (desktop_->Host().Settings.PaintUnpoweredLines) {
        painter.setPen(QPen(QColor(128, 128, 128), 2));
        for (fw::TModule* m : desktop_->Modules())
            for (int k = 1; k <= m->OutputCount(); ++k) {
                const fw::TOutput& output = m->Output(k);
                if (&output == highlighted || !LinkShown(output)) continue;
                QPoint from = LinkEnd(output), to = LinkEnd(*output.Target());
                if (QRect(from, to).normalized().adjusted(-2, -2, 2, 2).intersects(area)) painter.drawLine(from, to);
            }
    }
    if (highlighted && LinkShown(*highlighted)) {
        painter.setPen(QPen(QColor(255, 0, 0), 2));
        painter.drawLine(LinkEnd(*highlighted), LinkEnd(*highlighted->Target()));
    }
}

void TDesktopView::Paint(QPainter& painter, const QRect& area) {
    painter.fillRect(area, look_.Face);
    if (!desktop_) return;
    PaintLinks(painter, area);
    for (fw::TModule* m : desktop_->Modules()) {
        QRect bounds(m->Left, m->Top, m->Width, m->Height);
        if (!m->IsVisible() || !bounds.intersects(area)) continue;
        TModulePanel* panel = PanelOf(*m);
        if (!panel) continue;
        panel->Paint(painter, look_, area.contains(bounds)); // pins cut at the edge are not on record
    }
    if (!frame_.isNull()) PaintFrame(painter);
}

void TDesktopView::PaintFrame(QPainter& painter) const {
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame_.adjusted(0, 0, -1, -1));
}

void TDesktopView::SetFrame(const QRect& frame) {
    // Only the edges change: repaint four thin strips, not what the frame encloses.
    auto edges = [this](const QRect& r) {
        if (r.isNull()) return;
        Repaint(QRect(r.left(), r.top(), r.width(), 1));
        Repaint(QRect(r.left(), r.bottom(), r.width(), 1));
        Repaint(QRect(r.left(), r.top(), 1, r.height()));
        Repaint(QRect(r.right(), r.top(), 1, r.height()));
    };
    edges(frame_);
    frame_ = frame;
    edges(frame_);
}

QString TDesktopView::ToolTipAt(QPoint point) const {
    if (!host_ || !host_->ShowTooltips() || Dragging()) return QString();
    TPanelPart part;
    fw::TConnector* pin = nullptr;
    if (!ModuleAt(point, &part, &pin)) return QString();
    if (part == TPanelPart::Pin) return QString::fromLocal8Bit(pin->Hint().c_str());
    if (part == TPanelPart::Marker) return "Use for scene";
    return QString();
}

QString TDesktopView::FaultTipAt(QPoint point) const {
    TPanelPart part;
    fw::TModule* module = ModuleAt(point, &part, nullptr);
    // Pins, the scene marker and the settings button keep their own hints.
    if (!module || !module->Faulted() || Dragging() || (part != TPanelPart::Body && part != TPanelPart::Title))
        return QString();
    return WrappedLines(QString::fromLocal8Bit(module->FaultHint().c_str()));
}

// ---- gestures

void TDesktopView::Pressed(QPoint point, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    if (gesture_ == Gesture::Place) {
        if (button == Qt::RightButton) CancelGesture(); // the left button drops at its release
        return;
    }
    if (gesture_ == Gesture::Move && button == Qt::RightButton) {
        CancelGesture();
        gesture_ = Gesture::Swallow;
        gestureButton_ = Qt::RightButton;
        return;
    }
    // A press of the button that began the gesture means its release never came (the pointer
    // was taken away meanwhile): that gesture is over.
    if (gesture_ != Gesture::None && button == gestureButton_) CancelGesture();
    if (gesture_ != Gesture::None || !desktop_ || !host_) return;

    gestureButton_ = button;
    TPanelPart part;
    fw::TConnector* pin = nullptr;
    if (fw::TModule* module = ModuleAt(point, &part, &pin))
        return PressModule(*module, part, pin, point, button, modifiers);
    bool locked = host_->Locked();
    if (button == Qt::LeftButton && !locked) {
        if (!(modifiers & Qt::ControlModifier)) desktop_->SelectAll(false);
        bandStart_ = point;
        gesture_ = Gesture::Band;
        canvas_->grabKeyboard();
    } else {
        gesture_ = button == Qt::RightButton && !locked ? Gesture::Popup : Gesture::Swallow;
    }
}

void TDesktopView::PressModule(fw::TModule& module, TPanelPart part, fw::TConnector* pin, QPoint point,
                               Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    bool locked = host_->Locked();
    bool left = button == Qt::LeftButton, right = button == Qt::RightButton;
    gestureModule_ = &module;
    gesture_ = Gesture::Swallow;
    switch (part) {
    case TPanelPart::Pin:
        gesturePin_ = pin;
        if (left && !locked) {
            desktop_->Unhighlight();
            gesture_ = Gesture::Link;
            canvas_->grabKeyboard();
            canvas_->setCursor(Qt::DragLinkCursor);
        } else if (right) {
            gesture_ = Gesture::Unlink;
        }
        return;
    case TPanelPart::Settings:
        if (left) gesture_ = Gesture::Settings;
        return;
    case TPanelPart::Marker:
        // Works also while locked: choosing what a scene stores is no edit of the desktop.
        host_->RecordEdit("Use for Scene", [&] {
            if (module.IsSelected())
                desktop_->SetSelectionUsedForScene(!module.IsUsedForScene());
            else
                module.SetUsedForScene(!module.IsUsedForScene());
        });
        return;
    case TPanelPart::Title:
        if (left && !locked) gesture_ = Gesture::Title;
        if (right) gesture_ = Gesture::ModuleMenu;
        return;
    case TPanelPart::Body:
        if (right) {
            gesture_ = Gesture::ModuleMenu;
        } else if (left && !locked) {
            if (modifiers & Qt::ControlModifier)
                module.SetSelected(!module.IsSelected());
            else
                BeginModuleDrag(module, point - QPoint(module.Left, module.Top));
        }
        return;
    }
}

void TDesktopView::BeginModuleDrag(fw::TModule& module, const QPoint& offset) {
    if (gesture_ == Gesture::Place) DropPlaced();
    if (!module.IsSelected()) desktop_->SelectAll(false);
    dragOffset_ = offset;
    gestureModule_ = &module;
    gestureButton_ = Qt::LeftButton;
    QPoint at = QPoint(module.Left, module.Top) + offset;
    if (!module.IsVisible()) { // no button is held: follow the pointer until a click
        gesture_ = Gesture::Place;
        canvas_->grabMouse();
        at = ClampDrag(canvas_->mapFromGlobal(QCursor::pos()));
    } else {
        gesture_ = Gesture::Move;
    }
    canvas_->grabKeyboard(); // Esc ends the drag
    SetFrame(DragFrame(at));
}

void TDesktopView::Moved(QPoint point) {
    switch (gesture_) {
    case Gesture::Move:
    case Gesture::Place:
        SetFrame(DragFrame(ClampDrag(point)));
        return;
    case Gesture::Band:
        ClearHighlight();
        SetFrame(QRect(bandStart_, point).normalized());
        return;
    case Gesture::Link: {
        fw::TConnector* target = nullptr;
        TPanelPart part;
        bool accept = ModuleAt(point, &part, &target) && part == TPanelPart::Pin && gesturePin_ &&
                      fw::TDesktop::CanLink(*gesturePin_, *target);
        canvas_->setCursor(accept ? Qt::DragLinkCursor : Qt::ForbiddenCursor);
        return;
    }
    case Gesture::None:
        Hover(point);
        return;
    default:
        return;
    }
}

void TDesktopView::Hover(QPoint point) {
    TPanelPart part = TPanelPart::Body;
    fw::TConnector* pin = nullptr;
    fw::TModule* module = ModuleAt(point, &part, &pin);
    bool locked = host_ && host_->Locked();
    bool hand = module && ((part == TPanelPart::Title && !locked) || part == TPanelPart::Marker ||
                           part == TPanelPart::Settings);
    Qt::CursorShape shape = hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
    if (canvas_->cursor().shape() != shape) canvas_->setCursor(shape);
    if (!module || part != TPanelPart::Pin) return ClearHighlight();
    if (locked || !desktop_) return;
    if (host_) host_->ShowPinStatus(pin);
    if (pin->IsOutput())
        desktop_->Highlight(static_cast<fw::TOutput&>(*pin));
    else if (fw::TOutput* source = static_cast<fw::TInput*>(pin)->Source())
        desktop_->Highlight(*source);
    else
        desktop_->Unhighlight();
}

void TDesktopView::Released(QPoint point, Qt::MouseButton button) {
    if (gesture_ == Gesture::Band && button == Qt::RightButton) return EndGesture();
    if (gesture_ == Gesture::Place) {
        if (button == Qt::LeftButton) DropModule(ClampDrag(point));
        return;
    }
    if (gesture_ == Gesture::None || button != gestureButton_) return;
    Gesture gesture = gesture_;
    fw::TModule* module = gestureModule_;
    fw::TConnector* pin = gesturePin_;
    switch (gesture) {
    case Gesture::Move:
        return DropModule(ClampDrag(point));
    case Gesture::Band:
        return FinishBand(point);
    case Gesture::Link:
        return FinishLink(point);
    default:
        break;
    }
    EndGesture();
    bool locked = host_->Locked();
    TPanelPart part = TPanelPart::Body;
    fw::TModule* under = ModuleAt(point, &part);
    switch (gesture) {
    case Gesture::Title:
        if (under == module && part == TPanelPart::Title) RenameAfterClick(*module);
        return;
    case Gesture::Settings:
        if (under == module && part == TPanelPart::Settings)
            host_->RunCommand([this, module] { host_->SettingsClicked(*module); });
        return;
    case Gesture::ModuleMenu:
        if (locked) return;
        desktop_->ContextModule = module;
        if (!module->IsSelected()) {
            desktop_->SelectAll(false);
            module->SetSelected(true);
        }
        host_->OpenContextMenu(*module, canvas_->mapToGlobal(point));
        return;
    case Gesture::Unlink:
        if (locked) return;
        desktop_->Unhighlight();
        host_->RecordEdit("Unlink", [pin] { pin->Disconnect(); });
        return;
    case Gesture::Popup:
        OpenPopup(point);
        return;
    default:
        return;
    }
}

void TDesktopView::EscapePressed() { CancelGesture(); }

void TDesktopView::LetGoForModal() {
    // A grab of ours would keep the mouse and the keys from the question. A pasted group goes
    // on following the pointer once it is answered (No keeps the paste); any other gesture ends.
    if (gesture_ == Gesture::None) return;
    if (gesture_ != Gesture::Place) return CancelGesture();
    if (QWidget::mouseGrabber() == canvas_) canvas_->releaseMouse();
    if (QWidget::keyboardGrabber() == canvas_) canvas_->releaseKeyboard();
}

void TDesktopView::TakeBackAfterModal() {
    if (gesture_ != Gesture::Place) return;
    canvas_->grabMouse();
    canvas_->grabKeyboard();
}

std::vector<fw::TModule*> TDesktopView::CarriedModules() const {
    if (!gestureModule_) return {};
    if (gestureModule_->IsSelected()) return desktop_->Selection();
    return {gestureModule_};
}

void TDesktopView::CancelGesture() {
    bool placing = gesture_ == Gesture::Place;
    std::vector<fw::TModule*> carried = placing ? CarriedModules() : std::vector<fw::TModule*>{};
    EndGesture();
    if (placing && host_) host_->RemovePlaced(carried);
}

void TDesktopView::EndGesture() {
    gesture_ = Gesture::None;
    gestureButton_ = Qt::NoButton;
    gestureModule_ = nullptr;
    gesturePin_ = nullptr;
    SetFrame(QRect());
    if (QWidget::mouseGrabber() == canvas_) canvas_->releaseMouse();
    if (QWidget::keyboardGrabber() == canvas_) canvas_->releaseKeyboard();
    canvas_->unsetCursor();
}

void TDesktopView::FinishLink(QPoint point) {
    fw::TConnector* dragged = gesturePin_;
    EndGesture();
    TPanelPart part;
    fw::TConnector* target = nullptr;
    if (!ModuleAt(point, &part, &target) || part != TPanelPart::Pin || !dragged) return;
    host_->RecordEdit("Link", [&] { desktop_->LinkByDrag(*dragged, *target); });
}

void TDesktopView::RenameAfterClick(fw::TModule& module) {
    QString answer;
    if (!host_->AskTitle(QString::fromLocal8Bit(module.GetTitle().c_str()), answer)) return;
    // The dialog let passes and requests run: the module may be gone by now.
    const std::vector<fw::TModule*>& modules = desktop_->Modules();
    if (std::find(modules.begin(), modules.end(), &module) == modules.end()) return;
    host_->RecordEdit("Rename", [&] {
        // Blanks at the ends would not survive the desktop file; "|" and "," are refused.
        std::string title = answer.trimmed().toLocal8Bit().toStdString();
        std::string problem = fw::TitleProblem(title);
        if (!problem.empty()) throw fw::Exception(problem);
        module.Rename(title);
    });
}

void TDesktopView::OpenPopup(const QPoint& point) {
    popupPoint_ = point;
    if (host_) host_->OpenPopupMenu(canvas_->mapToGlobal(point));
}

QRect TDesktopView::DragFrame(const QPoint& point) const {
    fw::TBounds b = desktop_->SelectionBounds();
    const fw::TModule& dragged = *gestureModule_;
    if (!b.Any) b = {dragged.Top, dragged.Left, dragged.Height, dragged.Width, true};
    QPoint delta = point - dragOffset_ - QPoint(dragged.Left, dragged.Top);
    return QRect(b.Left + delta.x(), b.Top + delta.y(), b.Width, b.Height);
}

QPoint TDesktopView::ClampDrag(const QPoint& point) const {
    // The group may not leave the visible desktop to the right or bottom, nor have its
    // top-left corner above or left of the desktop's origin.
    fw::TBounds b = desktop_->SelectionBounds();
    const fw::TModule& dragged = *gestureModule_;
    if (!b.Any) b = {dragged.Top, dragged.Left, dragged.Height, dragged.Width, true};
    int minX = dragged.Left + dragOffset_.x() - b.Left;
    int minY = dragged.Top + dragOffset_.y() - b.Top;
    QRect visible = VisibleArea();
    int maxX = visible.left() + visible.width(), maxY = visible.top() + visible.height();
    return QPoint(std::clamp(point.x(), minX, std::max(minX, maxX)), std::clamp(point.y(), minY, std::max(minY, maxY)));
}

void TDesktopView::DropPlaced() {
    if (gesture_ == Gesture::Place) DropModule(ClampDrag(canvas_->mapFromGlobal(QCursor::pos())));
}

void TDesktopView::DropModule(const QPoint& point) {
    fw::TModule* source = gestureModule_;
    QPoint offset = dragOffset_;
    EndGesture();
    if (!source || !desktop_) return;
    QPoint place = point - offset;
    QPoint delta = place - QPoint(source->Left, source->Top);
    auto move = [&] {
        source->SetBounds(place.x(), place.y());
        for (fw::TModule* m : desktop_->Selection())
            if (m != source) m->SetBounds(m->Left + delta.x(), m->Top + delta.y());
    };
    if (!source->IsVisible()) {
        move();
        source->SetVisible(true);
        for (fw::TModule* m : desktop_->Selection()) m->SetVisible(true);
        if (host_) host_->PlacedDropped();
    } else if (host_) {
        host_->RecordEdit("Move", move);
    } else {
        move();
    }
    Hover(point);
}

void TDesktopView::FinishBand(const QPoint& point) {
    QRect band = QRect(bandStart_, point).normalized();
    EndGesture();
    for (fw::TModule* m : desktop_->Modules())
        if (m->IsVisible() && OverlapsStrictly(band, *m)) m->SetSelected(true);
}

void TDesktopView::ClearHighlight() {
    if (desktop_) desktop_->Unhighlight();
    if (host_) host_->ShowPinStatus(nullptr);
}
