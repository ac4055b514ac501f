// The grand master and blackout. Every DMX output applies them to what it sends; pins and the
// modules' values stay as the show makes them.

#include "gui/app/formflarewave.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSlider>
#include <QToolBar>

#include <algorithm>

#include "engine/app/session.h"
#include "engine/core/settings.h"
#include "gui/app/statuspanels.h"

namespace {
// Keeps the grand master and blackout in the settings and shows them in the menu, the tool bar and
// the status bar. Menu items, keys and the slider all go through SetMaster, which stores the
// values, tells the session and has ShowMaster redraw the controls. CreateMasterControls must run
// before AddMasterToToolBar, which reuses the blackout action and whose closing ShowMaster call
// needs the status label.
constexpr int MasterStep = 5; // percent a key press moves the master

// A dark lamp: a black disc in a grey ring.
QIcon BlackoutIcon() {
    QPixmap picture(24, 24);
    // A new pixmap has undefined contents, so it is cleared before painting. The 2 pixel pen
    // straddles the 18 pixel circle, so the ring spans pixels 2 to 22 of 24.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(110, 110, 110), 2));
    painter.setBrush(Qt::black);
    painter.drawEllipse(QRectF(3, 3, 18, 18));
    return QIcon(picture);
}
} // namespace

void TformFlarewave::CreateMasterControls(QMenu* tools) {
    QMenu* master = tools->addMenu("Grand &Master");
    master->setObjectName("miGrandMaster");
    // The new state comes from the setting, not from the action's check mark; ShowMaster then sets
    // the mark to match.
    miBlackout_ = AddToggle(master, "&Blackout", "miBlackout", [this] { SetMaster(settings_.Master, !settings_.Blackout); },
                            QKeySequence(Qt::CTRL | Qt::Key_B));
    // No range check is needed here: from 98 the step asks for 103, and SetMaster clamps it to
    // 100.
    AddCommand(master, "Master &Up", "miMasterUp",
               [this] { SetMaster(settings_.Master + MasterStep, settings_.Blackout); }, QKeySequence(Qt::CTRL | Qt::Key_Up));
    AddCommand(master, "Master &Down", "miMasterDown",
               [this] { SetMaster(settings_.Master - MasterStep, settings_.Blackout); },
               QKeySequence(Qt::CTRL | Qt::Key_Down));
    // Full also lifts a blackout, unlike the up and down steps, which keep it.
    AddCommand(master, "Master &Full", "miMasterFull", [this] { SetMaster(100, false); },
               QKeySequence(Qt::CTRL | Qt::Key_Home));
    // A show is run from the managers too: the keys work from every window of the program.
    for (QAction* item : master->actions()) item->setShortcutContext(Qt::ApplicationShortcut);
    labelMaster_ = new QLabel(statusBar_);
    labelMaster_->setObjectName("labelMaster");
    statusBar_->addPermanentWidget(labelMaster_);
}

void TformFlarewave::AddMasterToToolBar() {
    toolBar_->addSeparator();
    auto* caption = new QLabel(" Master ", toolBar_);
    caption->setObjectName("labelMasterCaption");
    toolBar_->addWidget(caption);
    sliderMaster_ = new QSlider(Qt::Horizontal, toolBar_);
    sliderMaster_->setObjectName("sliderMaster");
    sliderMaster_->setRange(0, 100);
    sliderMaster_->setFixedWidth(120);
    sliderMaster_->setToolTip("Grand master: how much of the show's levels the outputs send");
    connect(sliderMaster_, &QSlider::valueChanged, this, [this](int percent) {
        // Skips values the settings already hold, so a slider that merely catches up does not tell
        // the session again.
        if (percent != settings_.Master) SetMaster(percent, settings_.Blackout);
    });
    toolBar_->addWidget(sliderMaster_);
    labelMasterValue_ = new QLabel(toolBar_);
    labelMasterValue_->setObjectName("labelMasterValue");
    // Reserves room for the longest text, so the tool bar does not shift as the number changes.
    labelMasterValue_->setMinimumWidth(fontMetrics().horizontalAdvance(" 100 % "));
    toolBar_->addWidget(labelMasterValue_);
    miBlackout_->setIcon(BlackoutIcon());
    miBlackout_->setToolTip("Blackout: every output sends 0 (Ctrl+B)");
    // The same action sits in the menu and on the tool bar, so one check mark serves both.
    toolBar_->addAction(miBlackout_);
    ShowMaster();
}

void TformFlarewave::SetMaster(int percent, bool blackout) {
    // Both settings are stored before TellMaster, which takes no arguments and so cannot be given
    // the new values directly.
    settings_.Master = std::clamp(percent, 0, 100);
    settings_.Blackout = blackout;
    session_->TellMaster();
    ShowMaster();
}

void TformFlarewave::ShowMaster() {
    const int percent = settings_.Master;
    miBlackout_->setChecked(settings_.Blackout);
    {
        // Without the blocker, setValue would emit valueChanged and could lead back into
        // SetMaster.
        const QSignalBlocker quiet(sliderMaster_);
        sliderMaster_->setValue(percent);
    }
    labelMasterValue_->setText(QString(" %1 % ").arg(percent));
    // Blackout outranks a lowered master. At 100 % without blackout the note stays empty and the
    // label is hidden. The percentage appears twice in the text because arg() replaces both %1
    // marks.
    QString note;
    if (settings_.Blackout)
        note = "Blackout: the outputs send nothing";
    else if (percent < 100)
        note = QString("Master at %1 %: the outputs send %1 % of the show's levels").arg(percent);
    labelMaster_->setText(note);
    labelMaster_->setStyleSheet(settings_.Blackout ? "color: #c00000; font-weight: bold; padding: 0 6px"
                                                   : "padding: 0 6px");
    labelMaster_->setVisible(!note.isEmpty());
}
