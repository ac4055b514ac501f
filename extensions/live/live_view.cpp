// The form every live module's view is made of: a caption per setting, a slider with a number
// box or a choice of names, bound to the module's value.
#include "live_view.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "live_qt.h"

namespace live {
namespace {

// Values are stored as whole numbers and shown divided by this: with one decimal the scale is 10,
// so a stored 25 shows as 2.5; with none it is 1.
double Scale(const Field& f) { return std::pow(10.0, f.setting.decimals); }

// Builds the tail of an object name, so the key "delay" gives "sliderDelay" and "spinDelay". An
// empty key stays empty, since it has no first character to change.
QString Capitalised(const char* key) {
    QString text = QString::fromLatin1(key);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

} // namespace

// The grid is constructed on the view and so becomes its layout, which is why the callers can get
// the view back through parentWidget().
QGridLayout* NewForm(void* window, const char* objectName) {
    QWidget* view = fwext::NewView(window, objectName);
    return view ? new QGridLayout(view) : nullptr;
}

// The handlers keep the field's value pointer, not a copy of the value, so the module's data must
// outlive the view.
QWidget* AddFieldRow(QGridLayout* grid, int row, Field& field) {
    QWidget* view = grid->parentWidget();
    const FwSetting& setting = field.setting;
    auto* label = new QLabel(QString::fromUtf8(field.label) + ":", view);
    grid->addWidget(label, row, 0);
    int32_t* value = field.value;
    if (setting.kind == FW_SETTING_NAME) {
        auto* combo = new QComboBox(view);
        combo->setObjectName("combo" + Capitalised(setting.name));
        // Entries are added from low upwards, so index 0 stands for low and every conversion below
        // adds or subtracts low.
        for (int32_t v = setting.low; v <= setting.high; ++v)
            combo->addItem(QString::fromUtf8(setting.names[v - setting.low]));
        combo->setCurrentIndex(*value - setting.low);
        grid->addWidget(combo, row, 1, 1, 2);
        label->setBuddy(combo);
        const int32_t low = setting.low;
        // Connected only after the initial index is set, so building the form does not write to
        // the value.
        QObject::connect(combo, &QComboBox::currentIndexChanged, view, [value, low](int index) { *value = low + index; });
        // Picks up a value changed outside the form. The comparison leaves the combo alone while
        // both agree.
        fwext::EveryFrame(view, [combo, value, low] {
            if (combo->currentIndex() != *value - low) combo->setCurrentIndex(*value - low);
        });
        return combo;
    }
    auto* slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName("slider" + Capitalised(setting.name));
    slider->setRange(setting.low, setting.high);
    slider->setSingleStep(field.step);
    // A page step is a tenth of the range but never less than the small step: 0 to 10000 with step
    // 10 gives 1000.
    slider->setPageStep(std::max<int32_t>(field.step, (setting.high - setting.low) / 10));
    slider->setMinimumWidth(220);
    slider->setValue(*value);
    auto* number = new QDoubleSpinBox(view);
    number->setObjectName("spin" + Capitalised(setting.name));
    const double scale = Scale(field);
    // The decimals come first because the spin box rounds its range and value to the decimals in
    // force when they are set.
    number->setDecimals(setting.decimals);
    number->setRange(setting.low / scale, setting.high / scale);
    number->setSingleStep(field.step / scale);
    number->setSuffix(QString::fromUtf8(field.unit));
    number->setValue(*value / scale);
    number->setAlignment(Qt::AlignRight);
    number->setMinimumWidth(96);
    grid->addWidget(slider, row, 1);
    grid->addWidget(number, row, 2);
    label->setBuddy(slider);
    // Only the slider writes the value; the number box reaches it through the slider.
    QObject::connect(slider, &QSlider::valueChanged, view, [value, number, scale](int v) {
        *value = v;
        // Compared in stored units, which ends the round trip: the box's own signal then finds the
        // slider already at v.
        if (std::lround(number->value() * scale) != v) number->setValue(v / scale);
    });
    QObject::connect(number, &QDoubleSpinBox::valueChanged, view, [slider, scale](double v) {
        // Rounded, not cut: 0.29 * 100 comes out just below 29 in floating point, and a plain cast
        // would store 28.
        int stored = static_cast<int>(std::lround(v * scale));
        if (slider->value() != stored) slider->setValue(stored);
    });
    // An outside change needs to move only the slider, whose handler brings the number box along.
    fwext::EveryFrame(view, [slider, value] {
        if (slider->value() != *value) slider->setValue(*value);
    });
    return slider;
}

void* ShowFieldsView(void* window, Field* fields, int count, const char* objectName, const char* note) {
    QGridLayout* grid = NewForm(window, objectName);
    if (!grid) return nullptr;
    QWidget* view = grid->parentWidget();
    grid->setColumnStretch(1, 1);
    QWidget* first = nullptr;
    for (int i = 0; i < count; ++i) {
        QWidget* control = AddFieldRow(grid, i, fields[i]);
        if (!first) first = control;
    }
    auto* text = new QLabel(QString::fromUtf8(note), view);
    text->setObjectName("labelNote");
    text->setWordWrap(true);
    text->setStyleSheet("color: rgb(90, 90, 90);");
    // The rows took 0 to count - 1, so the note goes below them, across caption, slider and number
    // box.
    grid->addWidget(text, count, 0, 1, 3);
    view->setMinimumWidth(400); // every form as wide, whatever its rows
    fwext::Finish(view, first);
    return view;
}

QString KeyName(uint32_t key) {
    if (key == 0) return "none";
    // For digits and capital letters the virtual-key code equals the character code, so it is
    // shown directly.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return QString(QChar(static_cast<char16_t>(key)));
    // Function keys run on from F1 at 0x70: 0x74 gives F5 and 0x87 gives F24.
    if (key >= 0x70 && key <= 0x87) return QString("F%1").arg(key - 0x70 + 1);
    if (key >= 0x60 && key <= 0x69) return QString("Num %1").arg(key - 0x60);
    switch (key) {
    case 0x08: return "Backspace";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x10: return "Shift";
    case 0x11: return "Ctrl";
    case 0x12: return "Alt";
    case 0x13: return "Pause";
    case 0x14: return "Caps Lock";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "Page Up";
    case 0x22: return "Page Down";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Insert";
    case 0x2E: return "Delete";
    case 0x6A: return "Num *";
    case 0x6B: return "Num +";
    case 0x6D: return "Num -";
    case 0x6E: return "Num .";
    case 0x6F: return "Num /";
    // From here on the codes are punctuation keys, named as on a US layout.
    case 0xBA: return ";";
    case 0xBB: return "=";
    case 0xBC: return ",";
    case 0xBD: return "-";
    case 0xBE: return ".";
    case 0xBF: return "/";
    case 0xC0: return "`";
    case 0xDB: return "[";
    case 0xDC: return "\\";
    case 0xDD: return "]";
    case 0xDE: return "'";
    // A code without a name shows its decimal number, so 0x5B reads "Key 91".
    default: return QString("Key %1").arg(key);
    }
}

} // namespace live
