// What the settings forms of the DMX outputs and inputs share: the run of channels a module
// takes and, for OLA, the universe and the daemon's port. Built with the host's Qt.
#pragma once

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

#include "fw_view.h"
#include "net_core.h"

namespace fwnet {

struct RunRows {
    QSpinBox* universe = nullptr; // OLA's; the other protocols add their own
    QSpinBox* rpcPort = nullptr;
    QSpinBox* first = nullptr;
    QSpinBox* channels = nullptr;
};

// Art-Net's address of a universe: its net, sub-net and universe rows.
template <typename Changed>
void AddArtNetRows(QWidget* owner, QFormLayout* form, int net, int subnet, int universe, Changed changed,
                   QSpinBox*& netField, QSpinBox*& subnetField, QSpinBox*& universeField) {
    netField = fwext::NewSpin(owner, "spinNet", 0, 127, net, changed);
    form->addRow("&Net:", netField);
    subnetField = fwext::NewSpin(owner, "spinSubnet", 0, 15, subnet, changed);
    form->addRow("&Sub-net:", subnetField);
    universeField = fwext::NewSpin(owner, "spinUniverse", 0, 15, universe, changed);
    form->addRow("&Universe:", universeField);
}

// The form of a view, the view named after its protocol: names are Art-Net's, sACN's, OLA's.
inline QFormLayout* NewForm(QWidget* view, Protocol protocol, const char* const (&names)[3]) {
    view->setObjectName(names[static_cast<int>(protocol)]);
    return new QFormLayout(view);
}

// Into rows: OLA's universe and port, or what addOwn adds for the protocol (its own universe
// field into rows.universe), then the first channel and the channel count; changed runs at
// every change of one of these fields.
template <typename Changed, typename AddOwn>
void AddRunRows(RunRows& rows, QWidget* owner, QFormLayout* form, bool ola, int universe, int rpcPort, int first,
                int channels, const char* channelsCaption, Changed changed, AddOwn addOwn) {
    auto spin = [&](const char* name, int lo, int hi, int value) {
        return fwext::NewSpin(owner, name, lo, hi, value, changed);
    };
    if (ola) {
        rows.universe = spin("spinUniverse", 0, OlaMaxUniverse, universe);
        form->addRow("OLA &universe:", rows.universe);
        rows.rpcPort = spin("spinRpcPort", 1, 65535, rpcPort);
        form->addRow("Daemon's &RPC port:", rows.rpcPort);
    } else {
        addOwn();
    }
    rows.first = spin("spinFirst", 1, UniverseSize, first);
    form->addRow("&First channel:", rows.first);
    rows.channels = spin("spinChannels", 1, MaxChannels, channels);
    form->addRow(channelsCaption, rows.channels);
}

// A view of type View for the instance in the details window, the focus in the text field of
// that name or else in the universe; null when the window is none of this process's widgets.
template <typename View, typename Instance> void* ShowForm(Instance& instance, void* window, const char* firstField) {
    QWidget* host = fwext::HostArea(window);
    if (!host) return nullptr;
    auto* view = new View(host, &instance);
    QWidget* first = view->template findChild<QLineEdit*>(firstField);
    fwext::Finish(view, first ? first : view->template findChild<QSpinBox*>("spinUniverse"));
    return view;
}

} // namespace fwnet
