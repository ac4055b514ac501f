// The DMX monitor: shown from the View menu, a grid per universe the show sends with its levels
// and the channels each output feeds, repainting only what changed; the test DLOP is the output.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QMouseEvent>

#include <array>
#include <vector>

#include "engine/module/module.h"
#include "fw_dmx_grid.h"
#include "gui/hardware/formdmxmonitor.h"
#include "window_fixture.h"

namespace {

using fwext::DmxGrid;

// The regions a widget was asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

class DmxMonitorTest : public WindowTest {
protected:
    TformDmxMonitor& Monitor() const { return *window->DmxMonitor(); }
    QLabel* Label(const char* name) const { return Monitor().findChild<QLabel*>(name); }
    // The DLOP's channel (from 1) handed a level, as the pass hands it.
    static void Hand(fw::TModule& dlop, int channel, FwValue value) {
        std::vector<FwValue> values(FW_VALUE_COUNT, value);
        dlop.Act(channel, 0, values.data());
    }
    static QColor Colour(const QImage& image, QPoint at) { return image.pixelColor(at); }
    // A point of a cell's face below its strip, clear of the number.
    static QPoint Face(const DmxGrid& grid, int channel) { return grid.CellRect(channel).bottomLeft() + QPoint(1, -1); }
    static QPoint Strip(const DmxGrid& grid, int channel) { return grid.CellRect(channel).topLeft() + QPoint(1, 1); }
};

TEST_F(DmxMonitorTest, TheViewItemShowsAndHidesItAndItsCloseButtonUnchecksTheItem) {
    QAction* item = window->findChild<QAction*>("miDmxMonitor");
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(Monitor().isVisible());
    item->trigger();
    EXPECT_TRUE(Monitor().isVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(Monitor().objectName(), "formDmxMonitor");
    EXPECT_TRUE(Label("labelNothing")->isVisible()) << "an empty desktop sends nothing";
    Monitor().close();
    EXPECT_FALSE(Monitor().isVisible());
    EXPECT_FALSE(item->isChecked());
}

// A universe appears with its output and goes with it; its cells are as bright as their levels,
// the fed ones carry the first feed's colour and the pointer names who feeds them.
TEST_F(DmxMonitorTest, AUniverseShowsItsLevelsAndWhoFeedsThem) {
    fw::TModule& dlop = Engine().AddModule(10, true, "7", "testdlop.dll", 10);
    Hand(dlop, 2, 5119);
    Hand(dlop, 3, 2560);
    window->findChild<QAction*>("miDmxMonitor")->trigger();
    ASSERT_EQ(Monitor().UniverseCount(), 1);
    EXPECT_EQ(Label("labelUniverse")->text(), "DLOP Test DLOP");
    EXPECT_FALSE(Label("labelNothing")->isVisible());
    DmxGrid& grid = *Monitor().Grid(0);
    const QImage image = grid.grab().toImage();
    const QColor fed = QColor::fromRgb(DmxGrid::FeedColors[0]);
    for (auto [channel, level, strip] : {std::tuple{1, 0, fed}, {2, 255, fed}, {3, 128, fed}, {4, 0, fed},
                                         {5, 0, DmxGrid::LevelColor(0)}}) {
        SCOPED_TRACE(channel);
        EXPECT_EQ(grid.Level(channel), level);
        EXPECT_EQ(Colour(image, Face(grid, channel)), DmxGrid::LevelColor(level));
        EXPECT_EQ(Colour(image, Strip(grid, channel)), strip);
    }
    // Offscreen a pointer move goes nowhere: the event is sent as the window would get it.
    const QPoint at = grid.CellRect(3).center();
    QMouseEvent move(QEvent::MouseMove, at, grid.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&grid, &move);
    EXPECT_EQ(Label("labelChannel")->text().toStdString(), "channel 3: Test DLOP (id 7) input 3");
    EXPECT_EQ(grid.ChannelText(40).toStdString(), "channel 40");

    Engine().DestroyModule(dlop);
    Monitor().Refresh();
    EXPECT_EQ(Monitor().UniverseCount(), 0);
    EXPECT_TRUE(Label("labelNothing")->isVisible());
}

// A change of one level repaints that cell alone; the same levels again repaint nothing.
TEST_F(DmxMonitorTest, OnlyTheCellsThatChangedAreRepainted) {
    DmxGrid grid(nullptr);
    grid.show();
    QApplication::processEvents();
    PaintLog log(&grid);
    std::array<uint8_t, DmxGrid::Channels> levels{};
    levels[99] = 42;
    grid.SetLevels(levels.data());
    QApplication::processEvents();
    ASSERT_EQ(log.regions.size(), 1u);
    EXPECT_EQ(log.regions[0], QRegion(grid.CellRect(100)));
    grid.SetLevels(levels.data());
    QApplication::processEvents();
    EXPECT_EQ(log.regions.size(), 1u);
    EXPECT_EQ(Colour(grid.grab().toImage(), Face(grid, 100)), DmxGrid::LevelColor(42));
}

} // namespace
