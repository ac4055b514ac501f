// One row per key: its state, the key (click, then press the key to assign), momentary or
// toggle, and the level it gives.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include "in_flashkeys.h"
#include "live_qt.h"

namespace flash {
namespace {

void ShowState(QLabel* lamp, bool on) {
    lamp->setStyleSheet(on ? "color: rgb(0, 170, 0);" : "color: rgb(170, 170, 170);");
}

} // namespace

// Builds the form on the grid NewForm makes and returns its widget, or null when there is no grid.
// The handlers hold keys by reference, so the Keys instance must outlive the view; each is tied to
// view as its context.
void* ShowView(Keys& keys, void* window) {
    QGridLayout* grid = live::NewForm(window, "flashKeysSettings");
    if (!grid) return nullptr;
    QWidget* view = grid->parentWidget();
    grid->setColumnStretch(4, 1);
    const char* headers[] = {"", "Key", "Mode", "Level"};
    for (int c = 0; c < 4; ++c) {
        auto* header = new QLabel(headers[c], view);
        QFont bold = header->font();
        bold.setBold(true);
        header->setFont(bold);
        // The Level header spans columns 3 and 4, over both the slider and the spin box; the
        // others take one column each.
        grid->addWidget(header, 0, c == 3 ? 3 : c, 1, c == 3 ? 2 : 1);
    }
    QWidget* first = nullptr;
    for (int k = 0; k < Count; ++k) {
        const int row = k + 1;
        auto* lamp = new QLabel(QString("\u25cf %1").arg(k + 1), view);
        lamp->setObjectName(QString("labelKey%1").arg(k + 1));
        ShowState(lamp, keys.on[k]);
        auto* assign = new QPushButton(live::KeyName(static_cast<uint32_t>(keys.key[k])), view);
        assign->setObjectName(QString("buttonKey%1").arg(k + 1));
        assign->setToolTip("Click, then press the key this flash is to follow");
        // Wide enough for the prompt from the start, so the column keeps its width when the
        // caption switches to it.
        assign->setMinimumWidth(assign->fontMetrics().horizontalAdvance("Press a key...") + 24);
        auto* mode = new QComboBox(view);
        mode->setObjectName(QString("comboMode%1").arg(k + 1));
        // The order must match enum Mode, as the combo's index is stored as the mode: 0 momentary,
        // 1 toggle.
        mode->addItems({"momentary", "toggle"});
        // Set before the handler is connected; otherwise opening the view on a toggle key would
        // switch its output off.
        mode->setCurrentIndex(keys.mode[k]);
        auto* slider = new QSlider(Qt::Horizontal, view);
        slider->setObjectName(QString("sliderLevel%1").arg(k + 1));
        slider->setRange(0, FW_MAX_LEVEL);
        slider->setSingleStep(51);
        slider->setPageStep(512);
        slider->setMinimumWidth(160);
        slider->setValue(keys.level[k]);
        auto* number = new QSpinBox(view);
        number->setObjectName(QString("spinLevel%1").arg(k + 1));
        number->setRange(0, FW_MAX_LEVEL);
        number->setAlignment(Qt::AlignRight);
        number->setValue(keys.level[k]);
        grid->addWidget(lamp, row, 0);
        grid->addWidget(assign, row, 1);
        grid->addWidget(mode, row, 2);
        grid->addWidget(slider, row, 3);
        grid->addWidget(number, row, 4);
        QObject::connect(assign, &QPushButton::clicked, view, [&keys, k, assign] {
            // One index serves all rows, so a click on another row before a key is pressed moves
            // the assignment there. Keys::Take sets it back to -1.
            keys.learning = k;
            assign->setText("Press a key...");
            // Focused, the button would take a Space pressed to be assigned as a click again.
            assign->clearFocus();
        });
        QObject::connect(mode, &QComboBox::currentIndexChanged, view, [&keys, k](int index) {
            keys.mode[k] = index;
            keys.on[k] = false; // a toggled key starts off in its new mode
        });
        // The slider alone writes the level; the spin box goes through it. Typing 300 moves the
        // slider, which stores 300 and finds the spin box already there, so the exchange ends.
        QObject::connect(slider, &QSlider::valueChanged, view, [&keys, k, number](int v) {
            keys.level[k] = v;
            if (number->value() != v) number->setValue(v);
        });
        QObject::connect(number, &QSpinBox::valueChanged, view, [slider](int v) {
            if (slider->value() != v) slider->setValue(v);
        });
        // Keys::Take changes on, key and learning without telling the view, so each row reads them
        // again here.
        fwext::EveryFrame(view, [&keys, k, lamp, assign] {
            ShowState(lamp, keys.on[k]);
            QString text = keys.learning == k ? QString("Press a key...") : live::KeyName(static_cast<uint32_t>(keys.key[k]));
            if (assign->text() != text) assign->setText(text);
        });
        if (!first) first = assign;
    }
    fwext::Finish(view, first);
    return view;
}

} // namespace flash
