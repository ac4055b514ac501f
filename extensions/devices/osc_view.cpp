// The OSC input's settings view: port, where it listens and whom it hears, input range and
// addresses, what the outputs now carry.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <cstring>

#include "device_view.h"
#include "in_osc.h"

namespace osc {
namespace {

// Edits the OSC input's settings and tells where it listens, who can drive it and what the outputs
// carry. The widgets are filled from the Osc object and then share one apply lambda, which checks
// the fields, puts the accepted text back and, if something changed, stops the listener, stores
// the settings and starts it again. The status and access texts are worked out from the object's
// fields, so they are renewed after the restart; a frame callback keeps the status and the bars
// current.
QString WhereText(const Osc& o) {
    switch (o.listen) {
    case fwdev::ListenOn::All: return "all interfaces";
    case fwdev::ListenOn::Local: return "this computer only";
    case fwdev::ListenOn::One: break;
    }
    return QString::fromStdString(ListenText(o));
}

QString StatusText(const Osc& o) {
    // The value is both the flag and the port shown: at 0 nothing is listening, and o.error
    // selects the message further down.
    if (o.listening) {
        QString text = QString("Listening on UDP port %1, %2").arg(o.listening).arg(WhereText(o));
        if (uint32_t refused = o.listener.Refused())
            text += QString("; %1 packets from senders not on the list ignored").arg(refused);
        return text;
    }
    if (o.error == EADDRINUSE) return QString("UDP port %1 cannot be opened (in use?)").arg(o.port);
    if (o.error == EADDRNOTAVAIL)
        return QString("%1 is not an address of this computer: nothing is received").arg(WhereText(o));
    return QString("UDP port %1 cannot be opened on %2: %3").arg(o.port).arg(WhereText(o)).arg(std::strerror(o.error));
}

// Who can drive the outputs, said plainly: on every interface or a network's address without
// a list of senders, anyone who reaches the port can.
bool LocalOnly(const Osc& o) {
    // A single chosen address counts as local only if it is a loopback one; the address of a
    // network interface can be reached from other machines.
    return o.listen == fwdev::ListenOn::Local || (o.listen == fwdev::ListenOn::One && fwdev::IsLoopback(o.listenAddress));
}

QString AccessText(const Osc& o) {
    // The binding is tested before the list, so a loopback binding gives this answer even when
    // senders are listed.
    if (LocalOnly(o)) return "Only programs on this computer can drive the outputs.";
    if (!o.allowed.empty()) return "Only the listed senders can drive the outputs.";
    return "Anyone on the network can drive the outputs. Listen on this computer only, or list the "
           "senders allowed.";
}

void ShowAccess(QLabel* label, const Osc& o) {
    // The same condition under which AccessText gives its last answer; the two must change
    // together, or the warning colour and the words disagree.
    bool open = !LocalOnly(o) && o.allowed.empty();
    label->setText(AccessText(o));
    // The empty style sheet takes the red away again once access is restricted.
    label->setStyleSheet(open ? "QLabel { color: #b00000; font-weight: bold; }" : "");
}

QComboBox* ListenChoice(const Osc& o, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName("comboListen");
    // Each item carries as data the text that apply hands to ReadListen, so the labels can be
    // reworded without touching the setting.
    combo->addItem("All interfaces", "all");
    combo->addItem("This computer only", "local");
    for (const std::string& a : fwdev::LocalAddresses()) combo->addItem(QString::fromStdString(a), QString::fromStdString(a));
    QString now = QString::fromStdString(ListenText(o));
    if (combo->findData(now) < 0) combo->addItem(now, now); // an address of the computer the show was made on
    combo->setCurrentIndex(combo->findData(now));
    return combo;
}

} // namespace

// Returns null when no form could be made. The callbacks hold o by reference and the widgets by
// pointer, so o must outlive the view.
void* ShowView(Osc& o, void* window) {
    auto [view, layout, form] = fwdev::NewFormView(window, "oscSettings");
    if (!view) return nullptr;
    auto* port = new QSpinBox(view);
    port->setObjectName("spinPort");
    port->setRange(1, 65535);
    port->setValue(static_cast<int>(o.port));
    form->addRow("UDP &port:", port);
    auto* listen = ListenChoice(o, view);
    form->addRow("&Listen on:", listen);
    auto* allowed = new QLineEdit(QString::fromStdString(AllowedText(o.allowed, ", ")), view);
    allowed->setObjectName("lineAllowed");
    allowed->setPlaceholderText("anyone");
    allowed->setToolTip("The addresses of the senders whose messages count, separated by spaces or commas; "
                        "empty: anyone's");
    form->addRow("Allowed &senders:", allowed);
    auto* low = new QDoubleSpinBox(view);
    low->setObjectName("spinLow");
    auto* high = new QDoubleSpinBox(view);
    high->setObjectName("spinHigh");
    for (QDoubleSpinBox* box : {low, high}) {
        box->setRange(-1e6, 1e6);
        box->setDecimals(3);
    }
    low->setValue(o.low);
    high->setValue(o.high);
    form->addRow("Value for &0:", low);
    form->addRow("Value for &full:", high);
    auto* access = new QLabel(view);
    access->setObjectName("labelAccess");
    access->setWordWrap(true);
    ShowAccess(access, o);
    layout->addWidget(access);

    auto* group = new QGroupBox("Addresses", view);
    auto* addresses = new QGridLayout(group);
    std::vector<QLineEdit*> edits;
    std::vector<fwdev::LevelBar*> bars;
    for (int i = 0; i < Outputs; ++i) {
        auto* edit = new QLineEdit(QString::fromLocal8Bit(o.address[i].c_str()), group);
        edit->setObjectName(QString("lineAddress%1").arg(i + 1));
        edit->setMinimumWidth(200);
        auto* bar = new fwdev::LevelBar(group);
        bar->setObjectName(QString("barOutput%1").arg(i + 1));
        addresses->addWidget(new QLabel(QString("Output %1:").arg(i + 1), group), i, 0);
        addresses->addWidget(edit, i, 1);
        addresses->addWidget(bar, i, 2);
        edits.push_back(edit);
        bars.push_back(bar);
    }
    layout->addWidget(group);
    auto* status = new QLabel(StatusText(o), view);
    status->setObjectName("labelStatus");
    layout->addWidget(status);

    // A change stops the server before it takes effect, so its thread never sees the settings
    // move under it.
    auto apply = [&o, port, listen, allowed, low, high, edits, access, status] {
        std::array<std::string, Outputs> address = o.address;
        for (int i = 0; i < Outputs; ++i) {
            std::string a = edits[static_cast<size_t>(i)]->text().trimmed().toLocal8Bit().toStdString();
            // An empty text is accepted without asking GoodAddress. A refused one leaves the
            // stored address in place, and the next line writes that back into the field.
            if (a.empty() || GoodAddress(a)) address[static_cast<size_t>(i)] = a;
            edits[static_cast<size_t>(i)]->setText(QString::fromLocal8Bit(address[static_cast<size_t>(i)].c_str()));
        }
        // A list holding anything that is no address is taken back whole, as a bad output address
        // is: dropping a mistyped entry could leave the list empty, which lets anyone in.
        std::string list = allowed->text().toStdString();
        std::vector<fwdev::NetAddress> senders = ReadAllowed(list);
        // The counts show whether every entry was read: if three entries give two addresses, 2
        // differs from 3 and the stored list is kept.
        if (senders.size() != AllowedEntries(list).size()) senders = o.allowed;
        allowed->setText(QString::fromStdString(AllowedText(senders, ", ")));
        // If the item's text cannot be read as a place to listen, the present binding stays.
        Where where = ReadListen(listen->currentData().toString().toStdString()).value_or(Where{o.listen, o.listenAddress});
        // Leaving a field also ends its editing, so without this test tabbing through the form
        // would restart the listener. Texts are compared for the binding and the senders. While
        // o.listening is 0 the test fails at once, so confirming any field tries to open the port
        // again, for example after another program has released it.
        if (o.listening && port->value() == o.port && ListenText(where) == ListenText(o) &&
            AllowedText(senders, ",") == AllowedText(o.allowed, ",") && low->value() == o.low &&
            high->value() == o.high && address == o.address)
            return;
        Stop(o);
        o.port = port->value();
        o.listen = where.on;
        o.listenAddress = where.address;
        o.allowed = senders;
        o.low = low->value();
        o.high = high->value();
        o.address = address;
        Start(o);
        ShowAccess(access, o);
        // Read after Start, so that it tells the outcome of this attempt, a failure included.
        status->setText(StatusText(o));
    };
    // With valueChanged instead, typing 9000 could restart the listener on the way at 9, 90 and
    // 900. The combo's activated signal comes from the user's choice, not from setCurrentIndex.
    QObject::connect(port, &QSpinBox::editingFinished, view, apply);
    QObject::connect(listen, &QComboBox::activated, view, apply);
    QObject::connect(allowed, &QLineEdit::editingFinished, view, apply);
    QObject::connect(low, &QDoubleSpinBox::editingFinished, view, apply);
    QObject::connect(high, &QDoubleSpinBox::editingFinished, view, apply);
    for (QLineEdit* edit : edits) QObject::connect(edit, &QLineEdit::editingFinished, view, apply);
    fwext::EveryFrame(view, [&o, bars, status] {
        QString text = StatusText(o);
        // Setting the label only on a difference spares it needless updates on every frame.
        if (status->text() != text) status->setText(text); // the count of senders turned away
        for (int i = 0; i < Outputs; ++i)
            bars[static_cast<size_t>(i)]->SetLevel(o.slot[static_cast<size_t>(i)].level.load(std::memory_order_relaxed));
    });
    fwext::Finish(view, port);
    return view;
}

} // namespace osc
