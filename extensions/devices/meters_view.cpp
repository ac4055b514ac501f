// The meter bank's view: scale and peak marks, and the meters.
#include <QCheckBox>

#include "device_view.h"
#include "out_meters.h"

// Builds the settings for the scale and the peak marks, and the bars, whose levels a frame
// callback copies from m.level. Changing a setting updates the bars at once, through callbacks
// that hold m by reference, so m must outlive the view.
void* meters::ShowView(Meters& m, void* window) {
    auto [view, layout, form] = fwdev::NewFormView(window, "metersSettings");
    if (!view) return nullptr;
    auto* bars = new fwdev::BarsWidget(view, false, Inputs);
    auto* scale = fwdev::ScaleChoice(view, m.scale, [&m, bars] { bars->SetScale(m.scale); });
    form->addRow("&Scale:", scale);
    auto* peaks = new QCheckBox("Show &peaks", view);
    peaks->setObjectName("checkBoxPeaks");
    peaks->setChecked(m.peaks);
    form->addRow("", peaks);
    bars->setObjectName("barsMeters");
    bars->setMinimumWidth(400);
    bars->SetNames({"meter 1", "meter 2", "meter 3", "meter 4", "meter 5", "meter 6", "meter 7", "meter 8"});
    bars->SetScale(m.scale);
    bars->SetPeaks(m.peaks);
    layout->addWidget(bars);
    QObject::connect(peaks, &QCheckBox::toggled, view, [&m, bars](bool on) {
        m.peaks = on;
        bars->SetPeaks(on);
    });
    // Widens the uint16_t inputs to the int vector that SetLevels takes, as a fresh copy on each
    // call.
    fwext::EveryFrame(view, [&m, bars] { bars->SetLevels(std::vector<int>(m.level.begin(), m.level.end())); });
    fwext::Finish(view, scale);
    return view;
}
