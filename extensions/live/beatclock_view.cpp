// The tempo with a Tap button beside it, the tap key (click, then press the key), and the
// length of the beat pulse. A lamp shows the beat.
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "in_beatclock.h"
#include "live_qt.h"

namespace beat {

void* ShowView(Clock& clock, void* window) {
    QGridLayout* grid = live::NewForm(window, "beatClockSettings");
    if (!grid) return nullptr;
    QWidget* view = grid->parentWidget();
    grid->setColumnStretch(1, 1);
    QWidget* first = live::AddFieldRow(grid, 0, clock.fields[0]);
    auto* tap = new QPushButton("&Tap", view);
    tap->setObjectName("buttonTap");
    tap->setToolTip("Tap the beat: two taps or more set the tempo");
    auto* lamp = new QLabel("\u25cf", view);
    lamp->setObjectName("labelBeat");
    QFont big = lamp->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    lamp->setFont(big);
    auto* tapRow = new QHBoxLayout;
    tapRow->addWidget(tap, 1);
    tapRow->addWidget(lamp);
    grid->addLayout(tapRow, 1, 1, 1, 2);
    grid->addWidget(new QLabel("Tap key:", view), 2, 0);
    auto* assign = new QPushButton(live::KeyName(static_cast<uint32_t>(clock.key)), view);
    assign->setObjectName("buttonKey");
    assign->setToolTip("Click, then press the key that taps");
    grid->addWidget(assign, 2, 1, 1, 2);
    live::AddFieldRow(grid, 3, clock.fields[2]);
    // Pressed, not released: the tap falls where the finger does.
    QObject::connect(tap, &QPushButton::pressed, view, [&clock] { clock.Tap(live::Now()); });
    QObject::connect(assign, &QPushButton::clicked, view, [&clock, assign] {
        clock.learning = true;
        assign->setText("Press a key...");
        assign->clearFocus(); // or a Space pressed to be assigned would click it again
    });
    fwext::EveryFrame(view, [&clock, assign, lamp] {
        QString text = clock.learning ? QString("Press a key...") : live::KeyName(static_cast<uint32_t>(clock.key));
        if (assign->text() != text) assign->setText(text);
        // The phase as the pass last moved it on.
        lamp->setStyleSheet(clock.InPulse() ? "color: rgb(220, 0, 0);" : "color: rgb(170, 170, 170);");
    });
    fwext::Finish(view, first);
    return view;
}

} // namespace beat
