// The band display's view: the zoom, and the bars.
#include <QComboBox>

#include "device_view.h"
#include "out_bands.h"

namespace bands {
namespace {

// The inputs the zoom shows: first and count.
int First(int32_t z) { return z == Right ? Inputs / 2 : 0; }
// Together with First this stays within the inputs: with the 8 that the zoom's labels name, the
// right half starts at 4 and shows 4, so indices 4 to 7, named band 5 to band 8.
int Shown(int32_t z) { return z == All ? Inputs : Inputs / 2; }

// Runs every frame, so the bar count is set only when the zoom has changed it, and before the
// names and levels that must match it.
void ShowBands(const Bands& b, fwdev::BarsWidget* bars) {
    if (bars->Count() != Shown(b.zoom)) bars->SetCount(Shown(b.zoom));
    std::vector<QString> names;
    std::vector<int> levels;
    for (int i = First(b.zoom); i < First(b.zoom) + Shown(b.zoom); ++i) {
        names.push_back(QString("band %1").arg(i + 1));
        levels.push_back(b.level[static_cast<size_t>(i)]);
    }
    bars->SetNames(names);
    bars->SetLevels(levels);
}

} // namespace

void* ShowView(Bands& b, void* window) {
    auto [view, layout, form] = fwdev::NewFormView(window, "bandsSettings");
    if (!view) return nullptr;
    auto* zoom = new QComboBox(view);
    zoom->setObjectName("comboZoom");
    zoom->addItems({"All inputs", "Left half (inputs 1-4)", "Right half (inputs 5-8)"});
    zoom->setCurrentIndex(b.zoom);
    form->addRow("&Show:", zoom);
    auto* bars = new fwdev::BarsWidget(view, true, Shown(b.zoom));
    bars->setObjectName("barsBands");
    bars->setMinimumSize(460, 260);
    layout->addWidget(bars);
    ShowBands(b, bars);
    // Connected after the first setCurrentIndex, so filling the box does not write to b. The
    // item's index is stored as the zoom, so the items must keep the order of the zoom values.
    QObject::connect(zoom, &QComboBox::currentIndexChanged, view, [&b, bars](int i) {
        b.zoom = std::clamp(i, 0, 2);
        ShowBands(b, bars);
    });
    fwext::EveryFrame(view, [&b, bars] { ShowBands(b, bars); });
    fwext::Finish(view, zoom);
    return view;
}

} // namespace bands
