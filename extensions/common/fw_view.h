// What the shipped modules' settings views share: the host's widget for the window show()
// receives and the pace at which a view follows the pass. Built only with the program's Qt;
// fw_delete_view (fw_plugin.h) takes a view down.
#pragma once

#include <QObject>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include <utility>

#include "fw_plugin.h"

namespace fwext {

// The details window's client area, or null when the window is none of this process's widgets.
inline QWidget* HostArea(void* window) { return QWidget::find(reinterpret_cast<WId>(window)); }

// A new view in the details window, the one object the module keeps until hide(); null when
// the window is none of this process's widgets.
inline QWidget* NewView(void* window, const char* objectName) {
    QWidget* area = HostArea(window);
    if (!area) return nullptr;
    auto* view = new QWidget(area);
    view->setObjectName(objectName);
    return view;
}

// The view made: sized to its layout and shown, the first control with the focus.
inline void Finish(QWidget* view, QWidget* first) {
    view->adjustSize();
    view->show();
    if (first) first->setFocus();
}

// Calls refresh every 40 ms (the graphics pace) for as long as owner lives: the view follows
// the levels the pass or the keys change.
template <typename F> void EveryFrame(QWidget* owner, F refresh) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(refresh));
    timer->start(40);
}

// Calls look every ms milliseconds, and once now, for as long as owner lives: a view follows
// what another thread reports.
template <typename F> void Every(QWidget* owner, int ms, F look) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, look);
    timer->start(ms);
    look();
}

// A number field of a form that calls changed when its value changes.
template <typename F> QSpinBox* NewSpin(QWidget* owner, const char* name, int lo, int hi, int value, F changed) {
    auto* spin = new QSpinBox(owner);
    spin->setObjectName(name);
    spin->setRange(lo, hi);
    spin->setValue(value);
    QObject::connect(spin, &QSpinBox::valueChanged, owner, changed);
    return spin;
}

// A level as a number on one of the kit's scales, with the scale's suffix: "50 %".
inline QString LevelText(int level, int32_t scale) {
    return QString::number(fwkit::ScaledLevel(level, scale)) + fwkit::Scales[scale].suffix;
}

} // namespace fwext
