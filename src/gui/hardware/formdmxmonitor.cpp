/*
 * Shows the levels of every universe the desktop sends, one titled grid each, and polls for them
 * while the window is visible. Each timer tick collects the universes, rebuilds the panels if the
 * names changed, then passes levels and feeds to the grids by index. Panels must therefore match
 * the collected list in number and order before any grid is filled. The window is resized only
 * when the number of panels changes.
 */
#include "gui/hardware/formdmxmonitor.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "engine/desktop/sent_universes.h"
#include "fw_dmx_grid.h"
#include "gui/desktop/desktopview.h"

namespace {

// Translates the engine's feeds into the grid's own type, with the module name converted from the
// local 8-bit encoding.
std::vector<fwext::DmxFeed> FeedsOf(const fw::TSentUniverse& universe) {
    std::vector<fwext::DmxFeed> feeds;
    for (const fw::TChannelFeed& feed : universe.Feeds)
        feeds.push_back({feed.First, feed.Count, QString::fromLocal8Bit(feed.Module)});
    return feeds;
}

} // namespace

TformDmxMonitor::TformDmxMonitor(QWidget* parent) : TToolWindow(parent, "formDmxMonitor", "DMX Monitor") {
    auto* layout = new QVBoxLayout(this);
    labelNothing_ = new QLabel("Nothing is sent: no output on the desktop tells what it sends.", this);
    labelNothing_->setObjectName("labelNothing");
    layout->addWidget(labelNothing_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("scrollUniverses");
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    universes_ = new QWidget(scroll_);
    universesLayout_ = new QVBoxLayout(universes_);
    universesLayout_->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item for good; MakePanels inserts in front of it.
    universesLayout_->addStretch();
    scroll_->setWidget(universes_);
    layout->addWidget(scroll_, 1);
    labelChannel_ = new QLabel(this);
    labelChannel_->setObjectName("labelChannel");
    labelChannel_->setText("Point at a channel to see what feeds it.");
    layout->addWidget(labelChannel_);
    connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
    // Must come last, as it measures the layouts and the scroll area made above. The timer is only
    // connected here and starts with the first showing.
    FitToUniverses();
}

void TformDmxMonitor::FitToUniverses() {
    // Up to three universes in full; the window scrolls through more.
    constexpr int MostInFull = 3;
    // A grid without a parent, never shown, made only to ask for its size hint; it works even when
    // there are no panels yet.
    const fwext::DmxGrid probe(nullptr);
    const QMargins margins = layout()->contentsMargins();
    const int spacing = std::max(0, universesLayout_->spacing());
    const int line = fontMetrics().height() + spacing;
    const int panel = probe.sizeHint().height() + line + spacing;
    // Goes by the panels and not by the label's visibility, which Refresh updates only after this
    // has run.
    const int lines = panels_.empty() ? 2 : 1; // the note that nothing is sent, the channel line
    // The scroll bar's width is always included, so a grid is not squeezed when the bar appears.
    // The clamp gives room for one universe when there are none and for three when there are five.
    resize(probe.sizeHint().width() + margins.left() + margins.right() + scroll_->verticalScrollBar()->sizeHint().width(),
           margins.top() + margins.bottom() + std::clamp(UniverseCount(), 1, MostInFull) * panel + lines * (line + 8));
}

// Without a desktop the list is empty: the panels go and the note appears.
void TformDmxMonitor::Refresh() {
    const fw::TDesktop* desktop = desktop_ ? desktop_() : nullptr;
    const std::vector<fw::TSentUniverse> sent = desktop ? fw::CollectSentUniverses(*desktop) : std::vector<fw::TSentUniverse>{};
    std::vector<std::string> names;
    for (const fw::TSentUniverse& universe : sent) names.push_back(universe.Name);
    MakePanels(names);
    for (size_t i = 0; i < sent.size(); ++i) {
        panels_[i].grid->SetLevels(sent[i].Levels.data());
        panels_[i].grid->SetFeeds(FeedsOf(sent[i]));
    }
    labelNothing_->setVisible(sent.empty());
    // At the pins' pace, which the configuration may change while the monitor shows.
    const int interval = GraphicsFrameMs(desktop ? &desktop->Host().Settings : nullptr);
    // Setting the interval of a running timer restarts it, so it is left alone unless the pace
    // really changed.
    if (timer_.interval() != interval) timer_.setInterval(interval);
}

void TformDmxMonitor::MakePanels(const std::vector<std::string>& names) {
    // With both ends given, std::equal also compares the lengths, so an added or removed universe
    // counts as a difference, as does a new order.
    const bool same = std::equal(names.begin(), names.end(), panels_.begin(), panels_.end(),
                                 [](const std::string& name, const Panel& panel) { return name == panel.name; });
    if (same) return;
    const size_t before = panels_.size();
    for (Panel& panel : panels_) {
        // Deleting a widget also takes it out of its layout, so only the stretch is left behind.
        delete panel.title;
        delete panel.grid;
    }
    panels_.clear();
    for (const std::string& name : names) {
        Panel panel{name, new QLabel(QString::fromLocal8Bit(name), universes_), new fwext::DmxGrid(universes_)};
        panel.title->setObjectName("labelUniverse");
        panel.grid->setObjectName("gridUniverse");
        panel.grid->SetHoverReport([this](const QString& text) { labelChannel_->setText(text); });
        // Before the stretch that keeps the grids at the top.
        universesLayout_->insertWidget(universesLayout_->count() - 1, panel.title);
        universesLayout_->insertWidget(universesLayout_->count() - 1, panel.grid);
        panels_.push_back(panel);
    }
    // A mere renaming keeps the size the user gave the window.
    if (panels_.size() != before) FitToUniverses();
}

void TformDmxMonitor::showEvent(QShowEvent* event) {
    TToolWindow::showEvent(event);
    // Runs before the timer starts, so the window opens with current levels and the timer with the
    // right interval.
    Refresh();
    timer_.start();
}

void TformDmxMonitor::hideEvent(QHideEvent* event) {
    // A hidden monitor collects nothing; the next showing refreshes at once.
    timer_.stop();
    TToolWindow::hideEvent(event);
}
