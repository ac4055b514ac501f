#pragma once
// The scrolling desktop that holds the module panels.

#include <QPoint>
#include <QScrollArea>

class QMenu;

class TDesktopView : public QScrollArea {
    Q_OBJECT
public:
    explicit TDesktopView(QWidget* parent);

    // The desktop's right-click menu; modules placed from it land where the click was.
    void SetPopupMenu(QMenu* menu) { popup_ = menu; }
    // Where the popup was last opened, in desktop client coordinates.
    QPoint PopupPoint() const { return popupPoint_; }
    // Opens the popup as a right click at that client point would.
    void OpenPopup(const QPoint& clientPoint);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QMenu* popup_ = nullptr;
    QPoint popupPoint_;
};
