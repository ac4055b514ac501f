// The settings of a network output as a form. Every change is applied at once, as the host
// hands show() a window of its own Qt and runs the pass on the same thread.
#include "net_view.h"

#include <algorithm>

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>
#include <QWidget>

#include "fw_dmx_grid.h"
#include "fw_view.h"
#include "net_form.h"

namespace {

// Each edit follows one path: copy instance_->settings, overwrite the fields that have a widget,
// hand the whole copy to ApplySettings(), then refresh the labels. The two timers only read the
// instance back.
class NetView : public QWidget {
public:
    NetView(QWidget* parent, fwnet::Instance* instance) : QWidget(parent), instance_(instance) {
        auto* form = fwnet::NewForm(this, instance->protocol, {"artnetSettings", "sacnSettings", "olaSettings"});
        const fwnet::Settings& s = instance->settings;
        // The last lambda holds the local form by reference, so it may run only while this
        // constructor does. The one before it captures just this and can serve later edits.
        fwnet::AddRunRows(run_, this, form, Ola(), s.universe, s.rpcPort, s.first, s.channels,
                          "&Channels (inputs used):", [this] { TakeNumbers(); }, [&] { AddTargetRows(form); });
        // TakeNumbers() reads rate_ and then writes to the labels and the grid made below, so no
        // box may report a change before the constructor has made them all.
        rate_ = Spin("spinRate", 1, fwnet::MaxRate, s.rate);
        rate_->setSuffix(" packets/s");
        form->addRow("Send &rate:", rate_);
        destination_ = new QLabel(this);
        destination_->setObjectName("labelDestination");
        form->addRow(destination_);
        status_ = new QLabel(this);
        status_->setObjectName("labelStatus");
        form->addRow(status_);
        universeName_ = new QLabel(this);
        universeName_->setObjectName("labelUniverse");
        form->addRow(universeName_);
        grid_ = new fwext::DmxGrid(this);
        grid_->setObjectName("gridUniverse");
        form->addRow(grid_);
        // Errors come from the sender thread, and the other outputs of the frame change
        // elsewhere: the view looks at them now and then, at the levels at the graphics pace.
        fwext::Every(this, 500, [this] { ShowStatus(); });
        fwext::EveryFrame(this, [this] { ShowLevels(); });
        ShowLevels();
    }

private:
    bool Sacn() const { return instance_->protocol == fwnet::Protocol::Sacn; }
    bool Ola() const { return instance_->protocol == fwnet::Protocol::Ola; }

    // Every box made here leads to the same TakeNumbers(), which reads all of them again; a new
    // setting needs its line there too.
    QSpinBox* Spin(const char* name, int lo, int hi, int value) {
        return fwext::NewSpin(this, name, lo, hi, value, [this] { TakeNumbers(); });
    }

    // Art-Net and sACN: where the packets go and the universe they name.
    void AddTargetRows(QFormLayout* form) {
        const fwnet::Settings& s = instance_->settings;
        target_ = new QLineEdit(QString::fromStdString(s.target), this);
        target_->setObjectName("editTarget");
        target_->setPlaceholderText(Sacn() ? "multicast group of the universe" : "broadcast (255.255.255.255)");
        target_->setToolTip("An IPv4 address, optionally with \":port\"; empty for the default");
        target_->setMinimumWidth(220);
        form->addRow("&Target address:", target_);
        // editingFinished comes on Enter or when the focus leaves, so a half-typed address is not
        // tried at each key.
        connect(target_, &QLineEdit::editingFinished, this, [this] { TakeTarget(); });
        if (Sacn()) {
            // TakeNumbers() reads run_.universe whatever the protocol, so this branch and the
            // Art-Net one must both set it.
            run_.universe = Spin("spinUniverse", 1, fwnet::SacnMaxUniverse, s.universe);
            form->addRow("&Universe:", run_.universe);
            priority_ = Spin("spinPriority", 0, fwnet::SacnMaxPriority, s.priority);
            form->addRow("&Priority:", priority_);
        } else {
            fwnet::AddArtNetRows(this, form, s.net, s.subnet, s.universe, [this] { TakeNumbers(); }, net_, subnet_,
                                 run_.universe);
        }
    }

    // The text is tried on a copy: when it does not resolve, the instance keeps its last good
    // target while the field keeps what was typed.
    void TakeTarget() {
        fwnet::Settings s = instance_->settings;
        s.target = target_->text().trimmed().toStdString();
        // Only the verdict of ResolveTarget() counts here; the address it fills in is dropped.
        sockaddr_in to{};
        if (!fwnet::ResolveTarget(instance_->protocol, s, to)) {
            // Stays until a later text resolves, and ShowStatus() puts it in place of the sender's
            // own status, also on timer ticks and after number changes.
            targetError_ = "\"" + target_->text() + "\" is no IPv4 address; still sending to the last one";
            ShowStatus();
            return;
        }
        targetError_.clear();
        fwnet::ApplySettings(instance_, s);
        ShowStatus();
    }

    void TakeNumbers() {
        // Starting from the current settings keeps what has no box here, such as the target,
        // unchanged.
        fwnet::Settings s = instance_->settings;
        s.universe = run_.universe->value();
        if (Sacn()) {
            s.priority = priority_->value();
        } else if (Ola()) {
            s.rpcPort = run_.rpcPort->value();
        } else {
            s.net = net_->value();
            s.subnet = subnet_->value();
        }
        s.first = run_.first->value();
        // The run ends at channel 512.
        run_.channels->setMaximum(std::min(fwnet::MaxChannels, fwnet::UniverseSize + 1 - s.first));
        // Read only after the maximum is set, since setMaximum() cuts a larger value down. With
        // first = 500 the limit is 513 - 500 = 13, so 64 channels become 13 (500 to 512). Moving
        // first back to 1 raises the limit again but leaves the value at 13.
        s.channels = run_.channels->value();
        s.rate = rate_->value();
        fwnet::ApplySettings(instance_, s);
        ShowStatus();
    }

    void ShowStatus() {
        destination_->setText(QString::fromStdString(fwnet::DestinationText(instance_)));
        status_->setText(targetError_.isEmpty() ? QString::fromStdString(fwnet::StatusText(instance_)) : targetError_);
        ShowFeeds();
    }

    // This output's run first, then those of the other outputs of its frame.
    void ShowFeeds() {
        const QString protocol = fwnet::ProtocolName(instance_->protocol);
        std::vector<fwext::DmxFeed> feeds{{instance_->settings.first, instance_->settings.channels, protocol + " (this output)"}};
        for (const fwnet::ChannelRun& run : fwnet::OtherRuns(instance_))
            feeds.push_back({run.first, run.count, protocol + " (another output)"});
        grid_->SetFeeds(std::move(feeds));
    }

    void ShowLevels() {
        std::string name;
        // Zeroed because the grid gets these levels even when Sent() returns false.
        uint8_t levels[fwnet::UniverseSize] = {};
        const bool sending = fwnet::Sent(instance_, name, levels);
        grid_->SetLevels(levels);
        const QString text = sending ? "Universe " + QString::fromStdString(name) + " as it goes out:" : "Nothing is sent";
        // This runs at the graphics pace, so the label is touched only when its caption changes.
        if (universeName_->text() != text) universeName_->setText(text);
    }

    // Not owned, and both timers use it, so the view must be deleted before the instance, as
    // destroy() in out_net.cpp does.
    fwnet::Instance* instance_;
    QLineEdit* target_ = nullptr;
    // net_ and subnet_ are set only for Art-Net and priority_ only for sACN; elsewhere they stay
    // null, so check the protocol before using them.
    QSpinBox* net_ = nullptr;
    QSpinBox* subnet_ = nullptr;
    QSpinBox* priority_ = nullptr;
    QSpinBox* rate_ = nullptr;
    QLabel* destination_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* universeName_ = nullptr;
    fwext::DmxGrid* grid_ = nullptr;
    fwnet::RunRows run_;
    QString targetError_;
};

} // namespace

// "editTarget" is the object name AddTargetRows() gives the address field; the two must stay the
// same.
void* fwnet::ShowView(Instance& instance, void* window) { return ShowForm<NetView>(instance, window, "editTarget"); }
