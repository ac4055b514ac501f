// The settings of a network input as a form, with the senders it hears. Every change is applied
// at once, as for the outputs.
#include "net_view.h"

#include <arpa/inet.h>

#include <algorithm>

#include <QComboBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QWidget>

#include "fw_view.h"
#include "net_form.h"

namespace {

// A DMX input's settings, and the senders it hears with their frames a second (OLA's daemon
// names none: its input shows the daemon's port instead).
class InputView : public QWidget {
public:
    // Rows that a protocol lacks are not made and their pointers stay null, which Take() and
    // ShowStatus() test before they use them.
    InputView(QWidget* parent, fwnet::InputInstance* instance) : QWidget(parent), instance_(instance) {
        auto* form = fwnet::NewForm(this, instance->protocol, {"artnetInSettings", "sacnInSettings", "olaInSettings"});
        const fwnet::InputSettings& s = instance->settings;
        fwnet::AddRunRows(run_, this, form, Ola(), s.universe, s.rpcPort, s.first, s.channels,
                          "&Channels (outputs used):", [this] { Take(); }, [&] { AddListenRows(form); });
        loss_ = new QComboBox(this);
        loss_->setObjectName("comboLoss");
        loss_->addItems({"hold the last levels", "fall to 0"});
        // The index carries the meaning: 0 holds, 1 falls to 0. Take() maps it back the same way,
        // so the order of the two texts above cannot change alone.
        loss_->setCurrentIndex(s.onLoss == fwnet::OnLoss::Zero ? 1 : 0);
        // Connected only after the box is filled and set: both steps can emit this signal, and
        // Take() would then use lossMs_ while it is still null.
        connect(loss_, &QComboBox::currentIndexChanged, this, [this] { Take(); });
        form->addRow("When the stream &stops:", loss_);
        lossMs_ = Spin("spinLossMs", 100, 60000, s.lossMs);
        lossMs_->setEnabled(s.onLoss == fwnet::OnLoss::Zero);
        lossMs_->setSuffix(" ms");
        form->addRow("Fall &after:", lossMs_);
        if (!Ola()) AddSenderTable(form);
        status_ = new QLabel(this);
        status_->setObjectName("labelStatus");
        form->addRow(status_);
        // Frames, senders and errors change without any edit here, so the status is read anew
        // twice a second.
        fwext::Every(this, 500, [this] { ShowStatus(); });
    }

private:
    bool Sacn() const { return instance_->protocol == fwnet::Protocol::Sacn; }
    bool Ola() const { return instance_->protocol == fwnet::Protocol::Ola; }

    // Art-Net and sACN: where the packets are taken and the universe they name.
    void AddListenRows(QFormLayout* form) {
        const fwnet::InputSettings& s = instance_->settings;
        listen_ = new QLineEdit(QString::fromStdString(s.listen), this);
        listen_->setObjectName("editListen");
        listen_->setPlaceholderText("every interface");
        listen_->setToolTip("An IPv4 address of this computer; empty to listen on every interface");
        listen_->setMinimumWidth(220);
        form->addRow("&Listen on:", listen_);
        // Taken when the edit is finished, not at each key: a half-typed address such as 192.168
        // would be refused and reported.
        connect(listen_, &QLineEdit::editingFinished, this, [this] { Take(); });
        if (Sacn()) {
            run_.universe = Spin("spinUniverse", 1, fwnet::SacnMaxUniverse, s.universe);
            form->addRow("&Universe:", run_.universe);
        } else {
            // Fills net_ and subnet_ as well as the universe's box. For sACN those two stay null,
            // and Take() then leaves their settings alone.
            fwnet::AddArtNetRows(this, form, s.net, s.subnet, s.universe, [this] { Take(); }, net_, subnet_,
                                 run_.universe);
        }
    }

    void AddSenderTable(QFormLayout* form) {
        senders_ = new QTableWidget(0, 4, this);
        senders_->setObjectName("tableSenders");
        senders_->setHorizontalHeaderLabels({"Address", "Name", "Priority", "Frames/s"});
        senders_->horizontalHeader()->setStretchLastSection(true);
        senders_->verticalHeader()->hide();
        // ShowSenders() replaces the cells at each refresh, so anything typed into them would be
        // lost.
        senders_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        senders_->setMinimumHeight(110);
        form->addRow(senders_);
    }

    QSpinBox* Spin(const char* name, int lo, int hi, int value) {
        return fwext::NewSpin(this, name, lo, hi, value, [this] { Take(); });
    }

    void Take() {
        // Starting from a copy of the settings in force keeps what has no box here, and the old
        // listen address when the new one is refused.
        fwnet::InputSettings s = instance_->settings;
        if (listen_) TakeListen(s);
        if (run_.rpcPort) s.rpcPort = run_.rpcPort->value();
        if (net_) s.net = net_->value();
        if (subnet_) s.subnet = subnet_->value();
        s.universe = run_.universe->value();
        s.first = run_.first->value();
        // The run must end within the universe's 512 channels: with first at 500, at most 513 -
        // 500 = 13 remain. The maximum is set before the value is read, because the box then clips
        // its value and the next line gets a count that fits.
        run_.channels->setMaximum(std::min(fwnet::MaxChannels, fwnet::UniverseSize + 1 - s.first));
        s.channels = run_.channels->value();
        s.onLoss = loss_->currentIndex() == 1 ? fwnet::OnLoss::Zero : fwnet::OnLoss::Hold;
        s.lossMs = lossMs_->value();
        lossMs_->setEnabled(s.onLoss == fwnet::OnLoss::Zero);
        fwnet::ApplyInputSettings(instance_, s);
        // Shows the outcome, or a refused address, at once instead of at the next tick.
        ShowStatus();
    }

    // Writes s.listen only when the text is acceptable; otherwise s keeps the earlier address and
    // only listenError_ tells of it.
    void TakeListen(fwnet::InputSettings& s) {
        const QString listen = listen_->text().trimmed();
        in_addr at{};
        listenError_.clear();
        // inet_pton() takes four decimal parts and no host names, so "localhost" is refused. The
        // parsed address in at is not used further; the text itself is the setting.
        if (listen.isEmpty() || inet_pton(AF_INET, listen.toStdString().c_str(), &at) == 1)
            s.listen = listen.toStdString();
        else
            listenError_ = "\"" + listen + "\" is no IPv4 address; still listening as before";
    }

    void ShowStatus() {
        const fwnet::InputStatus status = fwnet::StatusOf(instance_);
        if (senders_) ShowSenders(status.senders);
        if (Ola()) {
            const QString text = !status.error.empty() ? QString::fromStdString(status.error)
                                 : status.frames == 0  ? QString("Connected; no levels of this universe yet")
                                                       : QString("Receiving");
            status_->setText(text + QString(" \u2013 %1 frames").arg(status.frames));
            return;
        }
        // The first that applies wins. A refused address comes before the input's own error, since
        // the input goes on with its old address and would not report the typing mistake.
        QString text = !listenError_.isEmpty()       ? listenError_
                       : !status.error.empty()       ? QString::fromStdString(status.error)
                       : status.senders.empty()      ? QString("Listening; no sender of this universe")
                                                     : QString("Receiving");
        // The numbers are put into this literal before it is joined on, so a percent sign in an
        // error or a typed address is not taken for a placeholder.
        text += QString(" \u2013 %1 frames, %2 malformed packets ignored").arg(status.frames).arg(status.malformed);
        status_->setText(text);
    }

    void ShowSenders(const std::vector<fwnet::SenderSeen>& senders) {
        // Shrinking the count also removes the rows of senders no longer in the list.
        senders_->setRowCount(static_cast<int>(senders.size()));
        for (int row = 0; row < senders_->rowCount(); ++row) {
            const fwnet::SenderSeen& s = senders[static_cast<size_t>(row)];
            const QString cells[] = {QString::fromStdString(s.address), QString::fromStdString(s.name),
                                     Sacn() ? QString::number(s.priority) : QString(), QString::number(s.rate)};
            // The table owns its items and deletes the one a new item replaces, so repeated
            // refreshes do not pile them up.
            for (int column = 0; column < 4; ++column) senders_->setItem(row, column, new QTableWidgetItem(cells[column]));
        }
    }

    // Not owned. The timer and the widgets' handlers use it, so it must outlive this form.
    fwnet::InputInstance* instance_;
    QLineEdit* listen_ = nullptr;
    QSpinBox* net_ = nullptr;
    QSpinBox* subnet_ = nullptr;
    QComboBox* loss_ = nullptr;
    QSpinBox* lossMs_ = nullptr;
    QTableWidget* senders_ = nullptr;
    QLabel* status_ = nullptr;
    fwnet::RunRows run_;
    // Kept as a member because each refresh rewrites the label; the message stays until the next
    // TakeListen().
    QString listenError_;
};

} // namespace

void* fwnet::ShowInputView(InputInstance& instance, void* window) {
    return ShowForm<InputView>(instance, window, "editListen");
}

