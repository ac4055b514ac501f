// A universe at a glance: its 512 levels as a grid of 32 columns and 16 rows, each cell lit as
// bright as its level with the level written in it, and a coloured strip on the cells a module
// feeds. Drawn by hand, only the cells that changed; header-only, so the window's monitor and
// the network outputs' settings views paint the same grid.
#pragma once

#include <QEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QString>
#include <QToolTip>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <flarewave/module.h>

namespace fwext {

// Who feeds a run of channels (first from 1), as a reader names it: "Art-Net (id 1002)".
struct DmxFeed {
    int first = 1;
    int count = 0;
    QString label;
    bool operator==(const DmxFeed&) const = default;
};

class DmxGrid : public QWidget {
public:
    static constexpr int Channels = FW_UNIVERSE_SIZE;
    static constexpr int Columns = 32;
    static constexpr int Rows = Channels / Columns;
    static constexpr int StripHeight = 3;
    // The strip colours of the feeds, in the order they are given.
    static constexpr std::array<QRgb, 6> FeedColors{0xff2f7fe0, 0xffe0892f, 0xff3fb04a,
                                                    0xffc43fd0, 0xffd03f3f, 0xff2fc4c4};

    explicit DmxGrid(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent); // every cell and gap is painted where it is dirty
        setMouseTracking(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        const QFontMetrics fm(font());
        cellWidth_ = fm.horizontalAdvance("255") + 6;
        cellHeight_ = fm.height() + StripHeight + 2;
        margin_ = fm.horizontalAdvance("481") + 6;
        setFixedSize(sizeHint());
    }

    // A cell's fill: black at 0, white at 255.
    static QColor LevelColor(int level) { return QColor(level, level, level); }

    QSize sizeHint() const override { return {margin_ + Columns * (cellWidth_ + 1) + 1, Rows * (cellHeight_ + 1) + 1}; }

    // The cell of a channel (from 1), gaps excluded.
    QRect CellRect(int channel) const {
        const int i = channel - 1;
        return {margin_ + 1 + i % Columns * (cellWidth_ + 1), 1 + i / Columns * (cellHeight_ + 1), cellWidth_,
                cellHeight_};
    }

    // The channel (from 1) under a point, 0 where there is none.
    int ChannelAt(QPoint at) const {
        const int x = at.x() - margin_ - 1;
        if (x < 0 || at.y() < 1) return 0;
        const int column = x / (cellWidth_ + 1), row = (at.y() - 1) / (cellHeight_ + 1);
        if (column >= Columns || row >= Rows) return 0;
        return row * Columns + column + 1;
    }

    // Takes the levels (Channels of them) and repaints the cells whose level changed.
    void SetLevels(const uint8_t* levels) {
        for (int c = 0; c < Channels; ++c) {
            if (levels_[static_cast<size_t>(c)] == levels[c]) continue;
            levels_[static_cast<size_t>(c)] = levels[c];
            update(CellRect(c + 1));
        }
    }
    int Level(int channel) const { return levels_[static_cast<size_t>(channel - 1)]; }

    void SetFeeds(std::vector<DmxFeed> feeds) {
        if (feeds == feeds_) return;
        feeds_ = std::move(feeds);
        update();
        if (hovered_) TellHovered();
    }

    // "channel 12: Art-Net (id 1002) input 12", every feed of the channel; "channel 12" alone
    // when nothing feeds it.
    QString ChannelText(int channel) const {
        QString text = "channel " + QString::number(channel);
        QString separator = ": ";
        for (const DmxFeed& feed : feeds_) {
            if (channel < feed.first || channel >= feed.first + feed.count) continue;
            text += separator + feed.label + " input " + QString::number(channel - feed.first + 1);
            separator = ", ";
        }
        return text;
    }

    // Told the channel text whenever the pointer moves onto another cell, and "" when it leaves.
    void SetHoverReport(std::function<void(const QString&)> report) { report_ = std::move(report); }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        for (const QRect& dirty : event->region()) PaintArea(painter, dirty);
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        const int channel = ChannelAt(event->position().toPoint());
        if (channel == hovered_) return;
        hovered_ = channel;
        TellHovered();
    }

    void leaveEvent(QEvent* event) override {
        hovered_ = 0;
        TellHovered();
        QWidget::leaveEvent(event);
    }

    bool event(QEvent* event) override {
        if (event->type() != QEvent::ToolTip) return QWidget::event(event);
        auto* help = static_cast<QHelpEvent*>(event);
        const int channel = ChannelAt(help->pos());
        if (channel) QToolTip::showText(help->globalPos(), ChannelText(channel), this, CellRect(channel));
        else QToolTip::hideText();
        return true;
    }

private:
    void PaintArea(QPainter& painter, const QRect& area) {
        painter.fillRect(area, palette().color(QPalette::Mid)); // the gaps
        painter.fillRect(area & QRect(0, 0, margin_, height()), palette().color(QPalette::Window));
        const int top = std::max(0, (area.top() - 1) / (cellHeight_ + 1));
        const int bottom = std::min(Rows - 1, (area.bottom() - 1) / (cellHeight_ + 1));
        if (area.left() < margin_) PaintRowNumbers(painter, top, bottom);
        const int left = std::max(0, (area.left() - margin_ - 1) / (cellWidth_ + 1));
        const int right = std::min(Columns - 1, (area.right() - margin_ - 1) / (cellWidth_ + 1));
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column) PaintCell(painter, row * Columns + column + 1);
    }

    void PaintRowNumbers(QPainter& painter, int top, int bottom) {
        painter.setPen(palette().color(QPalette::WindowText));
        for (int row = top; row <= bottom; ++row) {
            const QRect cell = CellRect(row * Columns + 1);
            painter.drawText(QRect(0, cell.top(), margin_ - 4, cell.height()), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(row * Columns + 1));
        }
    }

    void PaintCell(QPainter& painter, int channel) {
        const QRect cell = CellRect(channel);
        const int level = Level(channel);
        painter.fillRect(cell, LevelColor(level));
        if (const int feed = FeedOf(channel); feed >= 0)
            painter.fillRect(cell.x(), cell.y(), cell.width(), StripHeight,
                             QColor::fromRgb(FeedColors[static_cast<size_t>(feed) % FeedColors.size()]));
        painter.setPen(level < 128 ? Qt::white : Qt::black);
        painter.drawText(cell.adjusted(0, StripHeight, 0, 0), Qt::AlignCenter, Numbers()[static_cast<size_t>(level)]);
    }

    // The first feed of the channel, -1 when none feeds it.
    int FeedOf(int channel) const {
        for (size_t i = 0; i < feeds_.size(); ++i)
            if (channel >= feeds_[i].first && channel < feeds_[i].first + feeds_[i].count) return static_cast<int>(i);
        return -1;
    }

    void TellHovered() {
        if (report_) report_(hovered_ ? ChannelText(hovered_) : QString());
    }

    static const std::array<QString, 256>& Numbers() {
        static const std::array<QString, 256> numbers = [] {
            std::array<QString, 256> texts;
            for (int n = 0; n < 256; ++n) texts[static_cast<size_t>(n)] = QString::number(n);
            return texts;
        }();
        return numbers;
    }

    std::array<uint8_t, Channels> levels_{};
    std::vector<DmxFeed> feeds_;
    std::function<void(const QString&)> report_;
    int hovered_ = 0;
    int cellWidth_ = 0, cellHeight_ = 0, margin_ = 0;
};

} // namespace fwext
