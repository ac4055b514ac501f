// What the shipped modules' settings views share: the host's widget for the window show()
// receives, the pace at which a view follows the pass, and taking a view down. Built only
// with the program's Qt.
#pragma once

#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace fwext {

// The details window's client area, or null when the window is none of this process's widgets.
inline QWidget* HostArea(void* window) { return QWidget::find(reinterpret_cast<WId>(window)); }

// Calls refresh every 40 ms (the graphics pace) for as long as owner lives: the view follows
// the levels the pass or the keys change.
template <typename F> void EveryFrame(QWidget* owner, F refresh) {
    auto* timer = new QTimer(owner);
    QObject::connect(timer, &QTimer::timeout, owner, std::move(refresh));
    timer->start(40);
}

// hide(): the view show() made goes, with all it holds.
inline void DeleteView(void* view) { delete static_cast<QWidget*>(view); }

} // namespace fwext
