// Eight vertical faders side by side, each with its level above it in per cent. While a scene
// fades them the sliders follow; a fader the user moves leaves its fade.
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

#include "in_faders.h"
#include "live_qt.h"

namespace faders {
namespace {

QString Percent(int level) { return fwext::LevelText(level, fwkit::Percent); }

} // namespace

void* ShowView(Bank& bank, void* window) {
    QGridLayout* grid = live::NewForm(window, "faderBankSettings");
    if (!grid) return nullptr;
    QWidget* view = grid->parentWidget();
    grid->setHorizontalSpacing(10);
    QSlider* first = nullptr;
    for (int k = 0; k < Count; ++k) {
        auto* value = new QLabel(Percent(bank.level[k]), view);
        value->setObjectName(QString("labelFader%1").arg(k + 1));
        value->setAlignment(Qt::AlignCenter);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance("100 %"));
        auto* slider = new QSlider(Qt::Vertical, view);
        slider->setObjectName(QString("sliderFader%1").arg(k + 1));
        slider->setRange(0, FW_MAX_LEVEL);
        slider->setSingleStep(51); // a per cent
        slider->setPageStep(512);
        slider->setMinimumHeight(180);
        slider->setTickPosition(QSlider::TicksLeft);
        slider->setTickInterval(512);
        slider->setValue(bank.level[k]);
        auto* number = new QLabel(QString::number(k + 1), view);
        number->setAlignment(Qt::AlignCenter);
        grid->addWidget(value, 0, k);
        grid->addWidget(slider, 1, k, Qt::AlignHCenter);
        grid->addWidget(number, 2, k);
        QObject::connect(slider, &QSlider::valueChanged, view, [&bank, k, value](int v) {
            bank.Move(k, v);
            value->setText(Percent(v));
        });
        fwext::EveryFrame(view, [&bank, k, slider, value] {
            if (slider->isSliderDown()) return;
            int shown = bank.Shown(k, live::Now());
            if (slider->value() == shown) return;
            // Following the fade is no move of the user's.
            QSignalBlocker quiet(slider);
            slider->setValue(shown);
            value->setText(Percent(shown));
        });
        if (!first) first = slider;
    }
    fwext::Finish(view, first);
    return view;
}

} // namespace faders
