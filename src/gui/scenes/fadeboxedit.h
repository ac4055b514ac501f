#pragma once
// "Fade time (ms):" with its up-down and note, bound to an engine fade box; its popup menu
// holds the window's one "Apply to ..." item.

#include <QWidget>

#include <functional>

namespace fw {
class TFadeBox;
}

class QAction;
class QMenu;
class QSpinBox;

class TFadeBoxEdit : public QWidget {
    Q_OBJECT
public:
    // applyName and applyCaption: the popup's item.
    TFadeBoxEdit(QWidget* parent, const char* applyName, const char* applyCaption);

    // What the user types goes to box at once; null: unbound.
    void Bind(fw::TFadeBox* box) { box_ = box; }
    // Shows the bound box's value, unless the edit already shows it (the user may be typing).
    void ShowValue();

    QSpinBox* UpDown() const { return upDown_; }
    QMenu* Popup() const { return popup_; }
    QAction* ApplyItem() const { return apply_; }

private:
    fw::TFadeBox* box_ = nullptr;
    QSpinBox* upDown_;
    QMenu* popup_;
    QAction* apply_;
};
