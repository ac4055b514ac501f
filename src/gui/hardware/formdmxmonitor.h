#pragma once
// The DMX monitor: every universe the show sends, each as a grid of its 512 levels as they go
// out, with the channels each output feeds marked and named under the pointer. Live at the
// graphics pace while it shows; it asks the outputs nothing while hidden.

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "gui/scenes/toolwindow.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;
namespace fw {
class TDesktop;
}
namespace fwext {
class DmxGrid;
}

class TformDmxMonitor : public TToolWindow {
public:
    explicit TformDmxMonitor(QWidget* parent);
    // The desktop is asked for at every refresh: a new show may bring a new one.
    void Bind(std::function<const fw::TDesktop*()> desktop) { desktop_ = std::move(desktop); }

    // Asks every output what it sends now and shows it.
    void Refresh();
    int UniverseCount() const { return static_cast<int>(panels_.size()); }
    fwext::DmxGrid* Grid(int index) const { return panels_[static_cast<size_t>(index)].grid; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Panel {
        std::string name;
        QLabel* title = nullptr;
        fwext::DmxGrid* grid = nullptr;
    };
    // A panel per universe, in the order given; kept while the names stay the same.
    void MakePanels(const std::vector<std::string>& names);
    // Tall enough for the universes there are, up to a few.
    void FitToUniverses();

    std::function<const fw::TDesktop*()> desktop_;
    QTimer timer_;
    QScrollArea* scroll_ = nullptr;
    QWidget* universes_ = nullptr;
    QVBoxLayout* universesLayout_ = nullptr;
    QLabel* labelNothing_ = nullptr;
    QLabel* labelChannel_ = nullptr;
    std::vector<Panel> panels_;
};
