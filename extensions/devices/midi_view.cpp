// The MIDI input's settings view: channel, the source to connect to, what each output follows,
// and what the outputs now carry.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "device_view.h"
#include "in_midi.h"

namespace midi {
namespace {

// Lets the user choose which MIDI channel, source and messages drive the outputs, and shows the
// resulting levels and the state of the port. Channel and mapping edits are written straight into
// the Midi object, while a new source text is checked first and then also handed to the sequencer.
// A frame callback polls the levels and the message count, so nothing has to notify the view.
QString StatusText(const Midi& m) {
    if (!m.seq->IsOpen()) return "No MIDI sequencer on this machine: the outputs stay at 0";
    return QString("Port %1:%2 \"Flarewave:MIDI Input\", %3 messages received")
        .arg(m.seq->Client())
        .arg(m.seq->Port())
        .arg(m.seq->Received());
}

} // namespace

void* ShowView(Midi& m, void* window) {
    auto [view, layout, form] = fwdev::NewFormView(window, "midiSettings");
    if (!view) return nullptr;
    auto* channel = new QSpinBox(view);
    channel->setObjectName("spinChannel");
    channel->setRange(0, 16);
    // The special text replaces the minimum, so "Any" is stored as channel 0.
    channel->setSpecialValueText("Any");
    channel->setValue(m.channel);
    form->addRow("&Channel:", channel);
    auto* source = new QLineEdit(QString::fromLocal8Bit(m.source.c_str()), view);
    source->setObjectName("lineSource");
    source->setPlaceholderText("part of a port name, e.g. nanoKONTROL");
    source->setMinimumWidth(280);
    form->addRow("Connect to &source:", source);

    auto* group = new QGroupBox("Outputs", view);
    auto* grid = new QGridLayout(group);
    std::vector<QComboBox*> kinds;
    std::vector<QSpinBox*> numbers;
    std::vector<fwdev::LevelBar*> bars;
    for (int i = 0; i < Outputs; ++i) {
        auto* kind = new QComboBox(group);
        kind->setObjectName(QString("comboKind%1").arg(i + 1));
        kind->addItems({"Off", "Controller", "Note"});
        // The combo index is the stored kind: the three items must keep the order of
        // Mapping::Kind, since the update below casts the index back.
        kind->setCurrentIndex(m.map[static_cast<size_t>(i)].kind);
        auto* number = new QSpinBox(group);
        number->setObjectName(QString("spinNumber%1").arg(i + 1));
        number->setRange(0, 127);
        number->setValue(m.map[static_cast<size_t>(i)].number);
        grid->addWidget(new QLabel(QString("Output %1:").arg(i + 1), group), i, 0);
        grid->addWidget(kind, i, 1);
        grid->addWidget(number, i, 2);
        auto* bar = new fwdev::LevelBar(group);
        bar->setObjectName(QString("barOutput%1").arg(i + 1));
        grid->addWidget(bar, i, 3);
        kinds.push_back(kind);
        numbers.push_back(number);
        bars.push_back(bar);
    }
    layout->addWidget(group);
    auto* status = new QLabel(StatusText(m), view);
    status->setObjectName("labelStatus");
    layout->addWidget(status);

    // The mapping and channel are the pass's own; only the source involves the thread.
    for (int i = 0; i < Outputs; ++i) {
        // Writes both halves of the mapping, whichever box changed. The index and the two pointers
        // are copied, because the loop variable and the vectors are gone when the signals arrive.
        auto update = [&m, i, kind = kinds[static_cast<size_t>(i)], number = numbers[static_cast<size_t>(i)]] {
            m.map[static_cast<size_t>(i)] = {static_cast<Mapping::Kind>(kind->currentIndex()),
                                             static_cast<uint8_t>(number->value())};
        };
        QObject::connect(kinds[static_cast<size_t>(i)], &QComboBox::currentIndexChanged, view, update);
        QObject::connect(numbers[static_cast<size_t>(i)], &QSpinBox::valueChanged, view, update);
    }
    QObject::connect(channel, &QSpinBox::valueChanged, view, [&m](int value) { m.channel = value; });
    // Runs on Enter or loss of focus, so a half-typed name connects nothing. A text that
    // GoodSource refuses stays in the field but reaches neither m.source nor the sequencer.
    QObject::connect(source, &QLineEdit::editingFinished, view, [&m, source] {
        std::string text = source->text().trimmed().toLocal8Bit().toStdString();
        if (!GoodSource(text) || text == m.source) return;
        m.source = text;
        m.seq->SetSource(text);
    });
    fwext::EveryFrame(view, [&m, bars, status] {
        // OutputLevel counts outputs from 1, the vector from 0.
        for (int i = 1; i <= Outputs; ++i) bars[static_cast<size_t>(i - 1)]->SetLevel(OutputLevel(m, i));
        status->setText(StatusText(m));
    });
    fwext::Finish(view, channel);
    return view;
}

} // namespace midi
