#include "gui/desktop/modulepanel.h"

#include <QInputDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "engine/app/settings.h"
#include "engine/app/errors.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/module_line.h"
#include "engine/module/module.h"
#include "gui/desktop/desktophost.h"
#include "gui/desktop/desktopview.h"
#include "gui/desktop/pinwidget.h"

namespace {

QColor ToQColor(fw::TColor c) { return QColor(fw::RedOf(c), fw::GreenOf(c), fw::BlueOf(c)); }

} // namespace

QPixmap SettingsBitmap() {
    QPixmap pixmap(10, 5);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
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
    painter.setPen(used ? light : dark);
    painter.drawLine(4, 1, 4, 4);
    painter.drawLine(1, 4, 4, 4);
    return pixmap;
}

TModulePanel::TModulePanel(fw::TModule& module, TDesktopView& view, QWidget* parent)
    : QFrame(parent), module_(module), view_(view) {
    setObjectName("module");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
    setAutoFillBackground(true);
    setMouseTracking(true);
    hide();

    title_ = new QLabel(this);
    title_->setObjectName("title");
    title_->setFont(view.TitleFont());
    title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_->installEventFilter(this);
    title_->setMouseTracking(true);
}

void TModulePanel::BuildPins() {
    // Children in this order, so later ones are drawn over earlier ones.
    for (int n = 1; n <= module_.InputCount(); ++n)
        pins_.push_back(new TPinWidget(module_.Input(n), view_, this));
    for (int n = 1; n <= module_.OutputCount(); ++n)
        pins_.push_back(new TPinWidget(module_.Output(n), view_, this));
    if (module_.TakesPartInScenes()) {
        marker_ = new QLabel(this);
        marker_->setObjectName("sceneMarker");
        marker_->setToolTip("Use for scene");
        marker_->setCursor(Qt::PointingHandCursor);
        marker_->installEventFilter(this);
    }
    strip_ = new QWidget(this);
    strip_->setObjectName("colorStrip");
    strip_->setAutoFillBackground(true);
    strip_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layerLabel_ = new QLabel(this);
    layerLabel_->setObjectName("layerLabel");
    QFont layerFont("Arial", 8, QFont::Bold);
    layerLabel_->setFont(layerFont);
    layerLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette gray = layerLabel_->palette();
    gray.setColor(QPalette::WindowText, QColor(128, 128, 128));
    layerLabel_->setPalette(gray);
    if (module_.HasSettings()) {
        settingsButton_ = new QLabel(this);
        settingsButton_->setObjectName("settingsButton");
        settingsButton_->setPixmap(SettingsBitmap());
        settingsButton_->setCursor(Qt::PointingHandCursor);
        settingsButton_->installEventFilter(this);
    }
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
    built_ = true;
    Sync();
}

void TModulePanel::DropPins() {
    for (TPinWidget* pin : pins_) delete pin;
    pins_.clear();
}

void TModulePanel::Sync() {
    const fw::TModuleLayout& layout = module_.Layout();
    setGeometry(module_.Left, module_.Top, module_.Width, module_.Height);
    setFrameShadow(module_.IsSelected() ? QFrame::Sunken : QFrame::Raised);

    title_->setText(QString::fromLocal8Bit(module_.GetTitle().c_str()));
    title_->setGeometry(layout.TitleLeft, layout.TitleTop, layout.TitleWidth, title_->sizeHint().height());
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, ToQColor(module_.TitleColor()));
    title_->setPalette(titlePalette);
    bool locked = view_.Host() && view_.Host()->Locked();
    title_->setCursor(locked ? Qt::ArrowCursor : Qt::PointingHandCursor);

    if (!built_) return;
    for (TPinWidget* pin : pins_) pin->move(pin->Pin().Left, pin->Pin().Top);
    QPalette stripPalette = strip_->palette();
    fw::TColor color = module_.GetColor();
    stripPalette.setColor(QPalette::Window, color == fw::clBtnFace ? palette().color(QPalette::Window) : ToQColor(color));
    strip_->setPalette(stripPalette);
    strip_->setGeometry(1, 1, layout.StripWidth, 5);
    layerLabel_->setText(QString::fromStdString(module_.LayerText()));
    layerLabel_->adjustSize();
    layerLabel_->move(2, 0);
    if (marker_) {
        marker_->setPixmap(SceneMarkerBitmap(module_.IsUsedForScene()));
        marker_->setGeometry(layout.MarkerLeft, layout.MarkerTop, fw::TModule::MarkerSize, fw::TModule::MarkerSize);
    }
    if (settingsButton_) settingsButton_->setGeometry(layout.SettingsLeft, 1, 10, 5);
    setVisible(module_.IsVisible());
}

void TModulePanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !view_.Host() || view_.Host()->Locked()) return;
    if (event->modifiers() & Qt::ControlModifier) {
        module_.SetSelected(!module_.IsSelected());
        return;
    }
    view_.BeginModuleDrag(module_, event->position().toPoint());
}

void TModulePanel::mouseMoveEvent(QMouseEvent* event) {
    view_.PointerMoved(mapToGlobal(event->position().toPoint()), nullptr);
}

void TModulePanel::mouseReleaseEvent(QMouseEvent* event) {
    view_.PointerReleased(mapToGlobal(event->position().toPoint()), event->button(), nullptr, &module_);
}

bool TModulePanel::eventFilter(QObject* watched, QEvent* event) {
    IDesktopHost* host = view_.Host();
    if (watched == title_ && event->type() == QEvent::MouseMove) {
        view_.PointerMoved(QCursor::pos(), nullptr);
        return false;
    }
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (watched == marker_ && event->type() == QEvent::MouseButtonPress) {
        // Works also while locked: choosing what a scene stores is no edit of the desktop.
        if (module_.IsSelected())
            module_.Desktop().SetSelectionUsedForScene(!module_.IsUsedForScene());
        else
            module_.SetUsedForScene(!module_.IsUsedForScene());
        return true;
    }
    if (watched == settingsButton_ && event->type() == QEvent::MouseButtonRelease) {
        if (host) host->SettingsClicked(module_);
        return true;
    }
    if (watched == title_ && event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton &&
        host && !host->Locked()) {
        bool ok = false;
        QString answer = QInputDialog::getText(this, "Module Title", "Please enter a new title for the selected module:",
                                               QLineEdit::Normal, title_->text(), &ok);
        if (ok)
            host->RunCommand([&] {
                // Blanks at the ends would not survive the desktop file; "|" and "," refused.
                std::string title = answer.trimmed().toLocal8Bit().toStdString();
                std::string problem = fw::TitleProblem(title);
                if (!problem.empty()) throw fw::Exception(problem);
                module_.Rename(title);
            });
        return true;
    }
    if (watched == title_ && mouse->button() == Qt::RightButton && event->type() == QEvent::MouseButtonRelease) {
        view_.PointerReleased(mouse->globalPosition().toPoint(), Qt::RightButton, nullptr, &module_);
        return true;
    }
    return false;
}
