// The audio input's settings view: device, buffer, gain and decay, and the five outputs as
// bars.
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "device_view.h"
#include "in_wavein.h"

namespace wavein {
namespace {

// Edits the audio input's settings and shows what the capture thread reports. Gain and decay go
// into atomics that the running thread reads live, whereas device and frames belong to the thread,
// so a change of either stops it, writes both and starts it again. The view learns of the thread's
// progress by polling w.source in a frame callback, and reads the opened name and the device list
// only when the source is no longer Starting.
QString StatusText(const WaveIn& w) {
    switch (w.source.load(std::memory_order_acquire)) {
    case Source::Starting: return "Opening the capture device...";
    case Source::Device: return "Capturing from " + QString::fromLocal8Bit(w.opened.c_str());
    case Source::File: return "Reading " + QString::fromLocal8Bit(w.opened.c_str());
    case Source::Waiting:
        return "No sound from " + QString::fromLocal8Bit(w.opened.c_str()) + " at present: waiting for it";
    case Source::NoCapture: return "No audio capture on this system: the outputs stay at 0";
    case Source::None: break;
    }
    return "No capture device: the outputs stay at 0";
}

QString GainText(int v) { return QString("&Gain: %1 %").arg(v); }
QString DecayText(int v) { return QString("&Decay: %1 ms").arg(v); }

// A row of the form: a slider bound to the value, under a caption that tells it.
QSlider* AddSlider(QFormLayout* form, const char* objectName, QString (*text)(int), std::atomic<long>& value, int low,
                   int high, int step) {
    QWidget* view = form->parentWidget();
    auto* label = new QLabel(text(int(value.load())), view);
    auto* slider = new QSlider(Qt::Horizontal, view);
    slider->setObjectName(objectName);
    slider->setRange(low, high);
    slider->setValue(int(value.load()));
    slider->setSingleStep(step);
    // A page step is ten single steps: 50 % for the gain, 100 ms for the decay.
    slider->setPageStep(10 * step);
    // Lets the shortcut marked by "&" in the caption move the focus to the slider.
    label->setBuddy(slider);
    form->addRow(label, slider);
    // The reference is to the atomic inside the WaveIn, which must therefore outlive the slider.
    // Each movement is stored at once, without a restart.
    QObject::connect(slider, &QSlider::valueChanged, view, [&value, label, text](int v) {
        value.store(v);
        label->setText(text(v));
    });
    return slider;
}

} // namespace

void* ShowView(WaveIn& w, void* window) {
    auto [view, layout, form] = fwdev::NewFormView(window, "waveinSettings");
    if (!view) return nullptr;
    auto* device = new QComboBox(view);
    device->setObjectName("comboDevice");
    device->setMinimumWidth(260);
    device->addItem("Default input");
    // The stored device is listed before the thread has looked, so it stays selected even if it is
    // absent now.
    if (!w.device.empty()) device->addItem(QString::fromLocal8Bit(w.device.c_str()));
    device->setCurrentIndex(w.device.empty() ? 0 : 1);
    form->addRow("Capture &device:", device);
    auto* frames = new QComboBox(view);
    frames->setObjectName("comboFrames");
    for (int f = 256; f <= 8192; f *= 2) frames->addItem(QString::number(f));
    // The loop offers the powers of two from 256 to 8192. A stored 1000 is not among them and gets
    // an entry of its own, so the box shows the real setting.
    if (frames->findText(QString::number(w.frames)) < 0) frames->addItem(QString::number(w.frames));
    frames->setCurrentText(QString::number(w.frames));
    form->addRow("&Buffer (frames):", frames);
    QSlider* gain = AddSlider(form, "sliderGain", GainText, w.gain, 1, 1000, 5);
    AddSlider(form, "sliderDecay", DecayText, w.decay, 10, 5000, 10);
    auto* bars = new fwdev::BarsWidget(view, true, Outputs);
    bars->setObjectName("barsOutputs");
    bars->SetNames({"level", "bass", "mid", "treble", "beat"});
    layout->addWidget(bars);
    auto* status = new QLabel(StatusText(w), view);
    status->setObjectName("labelStatus");
    layout->addWidget(status);

    auto reopen = [&w, device, frames] {
        // The first entry is recognised by its index and stored as an empty name, so its label is
        // not taken for a device name.
        std::string name = device->currentIndex() == 0 ? std::string() : device->currentText().toLocal8Bit().toStdString();
        long n = frames->currentText().toLong();
        // Choosing the entry already selected also sends activated; this avoids interrupting the
        // capture for nothing.
        if (name == w.device && n == w.frames) return;
        Stop(w);
        w.device = name;
        w.frames = n;
        Start(w);
    };
    QObject::connect(device, &QComboBox::activated, view, reopen);
    QObject::connect(frames, &QComboBox::activated, view, reopen);
    // The device list comes from the thread once it has looked.
    auto listed = std::make_shared<bool>(false);
    fwext::EveryFrame(view, [&w, bars, status, device, listed] {
        std::vector<int> levels;
        for (const auto& l : w.level) levels.push_back(l.load(std::memory_order_relaxed));
        bars->SetLevels(levels);
        status->setText(StatusText(w));
        if (!*listed && w.source.load(std::memory_order_acquire) != Source::Starting) {
            *listed = true;
            // Leaves out "default", since the first entry stands for the default input, names that
            // the settings could not keep, and names already in the box, such as the stored
            // device.
            for (const fwdev::CaptureDevice& d : w.devices)
                if (d.name != "default" && Keepable(d.name) &&
                    device->findText(QString::fromLocal8Bit(d.name.c_str())) < 0) {
                    device->addItem(QString::fromLocal8Bit(d.name.c_str()));
                    device->setItemData(device->count() - 1, QString::fromLocal8Bit(d.description.c_str()), Qt::ToolTipRole);
                }
        }
    });
    fwext::Finish(view, gain);
    return view;
}

} // namespace wavein
