#pragma once
// The module details window: a module shows its own settings in the window's client area.
// A pinned window keeps its module until it is closed.

#include <QWidget>

#include <functional>

namespace fw {
class TModule;
}
class QToolButton;

class TformDetails : public QWidget {
    Q_OBJECT
public:
    explicit TformDetails(QWidget* owner);
    // Takes the window from its module: the module's hide runs.
    ~TformDetails() override;

    fw::TModule* Module() const { return module_; }
    bool Pinned() const { return pinned_; }
    // The module's view goes away (hide) and the window serves nobody for now.
    void Release();
    // Gives the window to the module, names it in the caption and calls the module's show with
    // the client area's handle; the window, sized to the view, stays on the screen.
    void Serve(fw::TModule& module);
    // The native handle of the client area, made on first use.
    void* ClientHandle();
    QWidget* ClientArea() const { return clientArea_; }
    // The close button: the window leaves the main window's list and frees itself.
    void SetClosed(std::function<void(TformDetails*)> closed) { closed_ = std::move(closed); }

    void speedButtonPinClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowPinPicture();
    void FitToView();
    // Moves the window, when shown, so that its frame lies on the screen it is on.
    void KeepOnScreen();

    QToolButton* speedButtonPin_;
    QWidget* clientArea_;
    fw::TModule* module_ = nullptr;
    bool pinned_ = false;
    std::function<void(TformDetails*)> closed_;
};

// The pictures of the pin button, drawn at their size.
QPixmap PinPicture(bool pinned);
