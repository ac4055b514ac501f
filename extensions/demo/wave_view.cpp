// The period of the wave on a slider. The host hands show() the native handle of a window of
// its own Qt, so the view is made a child of that widget.
#include "wave_view.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include "fw_view.h"

namespace {

constexpr int MinPeriod = 2;
constexpr int SliderTop = 6000; // a minute at the default 100 passes a second

QString PeriodText(int period) {
    return QString("Period: %1 passes (%2 s at 100 passes a second)").arg(period).arg(period / 100.0, 0, 'f', 2);
}

} // namespace

extern "C" void *wave_view_show(void *window, int32_t *period) {
    QWidget *view = fwext::NewView(window, "waveSettings");
    if (!view) return nullptr;
    auto *layout = new QVBoxLayout(view);
    auto *label = new QLabel(PeriodText(*period), view);
    label->setObjectName("labelPeriod");
    auto *slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName("sliderPeriod");
    // A stored period beyond the slider's reach stays as it is until the slider moves.
    slider->setRange(MinPeriod, std::max(SliderTop, static_cast<int>(*period)));
    slider->setValue(*period);
    slider->setSingleStep(10);
    slider->setPageStep(100);
    slider->setMinimumWidth(280);
    layout->addWidget(label);
    layout->addWidget(slider);
    QObject::connect(slider, &QSlider::valueChanged, view, [period, label](int value) {
        *period = value;
        label->setText(PeriodText(value));
    });
    fwext::Finish(view, slider);
    return view;
}
