#pragma once
// A pin on a module panel: paints the engine pin's look and starts link drags.

#include <QWidget>

namespace fw {
class TConnector;
}
class TDesktopView;

class TPinWidget : public QWidget {
    Q_OBJECT
public:
    TPinWidget(fw::TConnector& pin, TDesktopView& view, QWidget* parent);
    fw::TConnector& Pin() const { return pin_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    fw::TConnector& pin_;
    TDesktopView& view_;
};
