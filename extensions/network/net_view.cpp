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

#include "fw_view.h"

namespace {

class NetView : public QWidget {
public:
    NetView(QWidget* parent, fwnet::Instance* instance) : QWidget(parent), instance_(instance) {
        setObjectName(instance->protocol == fwnet::Protocol::ArtNet ? "artnetSettings" : "sacnSettings");
        const fwnet::Settings& s = instance->settings;
        auto* form = new QFormLayout(this);
        target_ = new QLineEdit(QString::fromStdString(s.target), this);
        target_->setObjectName("editTarget");
        target_->setPlaceholderText(Sacn() ? "multicast group of the universe" : "broadcast (255.255.255.255)");
        target_->setToolTip("An IPv4 address, optionally with \":port\"; empty for the default");
        target_->setMinimumWidth(220);
        form->addRow("&Target address:", target_);
        connect(target_, &QLineEdit::editingFinished, this, [this] { TakeTarget(); });
        if (Sacn()) {
            universe_ = Spin("spinUniverse", 1, fwnet::SacnMaxUniverse, s.universe);
            form->addRow("&Universe:", universe_);
            priority_ = Spin("spinPriority", 0, fwnet::SacnMaxPriority, s.priority);
            form->addRow("&Priority:", priority_);
        } else {
            net_ = Spin("spinNet", 0, 127, s.net);
            form->addRow("&Net:", net_);
            subnet_ = Spin("spinSubnet", 0, 15, s.subnet);
            form->addRow("&Sub-net:", subnet_);
            universe_ = Spin("spinUniverse", 0, 15, s.universe);
            form->addRow("&Universe:", universe_);
        }
        first_ = Spin("spinFirst", 1, fwnet::UniverseSize, s.first);
        form->addRow("&First channel:", first_);
        channels_ = Spin("spinChannels", 1, fwnet::MaxChannels, s.channels);
        form->addRow("&Channels (inputs used):", channels_);
        rate_ = Spin("spinRate", 1, fwnet::MaxRate, s.rate);
        rate_->setSuffix(" packets/s");
        form->addRow("Send &rate:", rate_);
        destination_ = new QLabel(this);
        destination_->setObjectName("labelDestination");
        form->addRow(destination_);
        status_ = new QLabel(this);
        status_->setObjectName("labelStatus");
        form->addRow(status_);
        // Errors come from the sender thread: the view looks at them now and then.
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] { ShowStatus(); });
        timer->start(500);
        ShowStatus();
    }

private:
    bool Sacn() const { return instance_->protocol == fwnet::Protocol::Sacn; }

    QSpinBox* Spin(const char* name, int lo, int hi, int value) {
        auto* spin = new QSpinBox(this);
        spin->setObjectName(name);
        spin->setRange(lo, hi);
        spin->setValue(value);
        connect(spin, &QSpinBox::valueChanged, this, [this] { TakeNumbers(); });
        return spin;
    }

    void TakeTarget() {
        fwnet::Settings s = instance_->settings;
        s.target = target_->text().trimmed().toStdString();
        sockaddr_in to{};
        if (!fwnet::ResolveTarget(instance_->protocol, s, to)) {
            targetError_ = "\"" + target_->text() + "\" is no IPv4 address; still sending to the last one";
            ShowStatus();
            return;
        }
        targetError_.clear();
        fwnet::ApplySettings(instance_, s);
        ShowStatus();
    }

    void TakeNumbers() {
        fwnet::Settings s = instance_->settings;
        s.universe = universe_->value();
        if (Sacn()) {
            s.priority = priority_->value();
        } else {
            s.net = net_->value();
            s.subnet = subnet_->value();
        }
        s.first = first_->value();
        // The run ends at channel 512.
        channels_->setMaximum(std::min(fwnet::MaxChannels, fwnet::UniverseSize + 1 - s.first));
        s.channels = channels_->value();
        s.rate = rate_->value();
        fwnet::ApplySettings(instance_, s);
        ShowStatus();
    }

    void ShowStatus() {
        destination_->setText(QString::fromStdString(fwnet::DestinationText(instance_)));
        status_->setText(targetError_.isEmpty() ? QString::fromStdString(fwnet::StatusText(instance_)) : targetError_);
    }

    fwnet::Instance* instance_;
    QLineEdit* target_ = nullptr;
    QSpinBox* net_ = nullptr;
    QSpinBox* subnet_ = nullptr;
    QSpinBox* universe_ = nullptr;
    QSpinBox* priority_ = nullptr;
    QSpinBox* first_ = nullptr;
    QSpinBox* channels_ = nullptr;
    QSpinBox* rate_ = nullptr;
    QLabel* destination_ = nullptr;
    QLabel* status_ = nullptr;
    QString targetError_;
};

} // namespace

void* fwnet::ShowView(Instance& instance, void* window) {
    QWidget* host = fwext::HostArea(window);
    if (!host) return nullptr;
    auto* view = new NetView(host, &instance);
    fwext::Finish(view, view->findChild<QLineEdit*>("editTarget"));
    return view;
}
