/*
 * Builds a four-page settings dialog, carries the settings into its controls and, after OK, back
 * out again. The constructor makes the pages before it connects signals or sets intervals, because
 * the handlers write to labels and sliders that the page fillers create. One table ties a check
 * box name to its caption and its settings member, and building, loading and storing all go
 * through it. The sliders hold an interval reversed, so other code goes through the interval
 * methods and not the slider values. The list picks the page in the stack, and showing the dialog
 * brings the two into step. Driver commands run at once, whether the dialog then ends with OK or
 * Cancel.
 */
#include "gui/hardware/formconfiguration.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include "engine/core/settings.h"
#include "engine/core/time.h"

namespace {

// Each bar runs from 0 to 499; the interval is 500 - position.
constexpr int BarLimit = 500;
// In milliseconds: slider position 490, shown as 100 Hz. The processing slider counts as standard
// at exactly this value, and the restore link returns to it.
constexpr int DefaultInterval = 10;

// Ties one check box to one boolean setting. The name doubles as the Qt object name, by which the
// box is found again when settings are loaded or stored.
struct TBoundBox {
    const char* name;
    const char* caption;
    // A pointer to member, so the table names the field without an object; it is applied to a
    // concrete settings object as settings.*box.setting.
    bool fw::TFlarewaveSettings::*setting;
};

// Every entry here needs a page that creates its box: loading and storing walk the whole table and
// use what findChild returns without a null check. A new setting therefore takes an entry here and
// its name in one of the page fillers.
constexpr TBoundBox BoundBoxes[] = {
    {"checkBoxSplash", "&Show splash screen", &fw::TFlarewaveSettings::Splash},
    {"checkBoxStartMinimized", "Start &minimized", &fw::TFlarewaveSettings::StartMinimized},
    {"checkBoxSystemTray", "&Minimize to system tray", &fw::TFlarewaveSettings::MinimizeToSystemTray},
    {"checkBoxAlwaysOnTop", "&Always on top", &fw::TFlarewaveSettings::AlwaysOnTop},
    {"checkBoxTooltips", "Show &tooltips", &fw::TFlarewaveSettings::ShowTooltips},
    {"checkBoxLaunchPulsetap", "Launch &Pulsetap with Flarewave", &fw::TFlarewaveSettings::LaunchPulsetap},
    {"checkBoxClosePulsetap", "Close P&ulsetap after closing last Flarewave instance",
     &fw::TFlarewaveSettings::ClosePulsetap},
    {"checkBoxLaunchUnibridge", "Launch &Unibridge with Flarewave", &fw::TFlarewaveSettings::LaunchUnibridge},
    {"checkBoxCloseUnibridge", "Close U&nibridge after closing last Flarewave instance",
     &fw::TFlarewaveSettings::CloseUnibridge},
};

// Linear search by text, not by pointer, since equal literals need not share an address.
const TBoundBox& BoxNamed(const char* name) {
    for (const TBoundBox& box : BoundBoxes)
        if (QLatin1String(box.name) == QLatin1String(name)) return box;
    // An unknown name gets the first entry, so its box would carry the splash screen caption while
    // keeping its own object name. Names passed in must match the table exactly.
    return BoundBoxes[0];
}

// Engine texts are byte strings in the system's local 8-bit encoding; they pass through here
// before they reach a widget.
QString Local(const std::string& text) { return QString::fromLocal8Bit(text); }

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// A label that comes and goes keeps its room, so the page does not jump.
void RetainSizeWhenHidden(std::initializer_list<QWidget*> widgets) {
    for (QWidget* widget : widgets) {
        // sizePolicy() returns a copy, so the changed policy has to be set back on the widget.
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
}

// Makes the text bold as well as coloured. A QLabel draws its text in the WindowText role, so that
// is the role to change.
void Colour(QLabel* label, const QColor& colour, bool underline = false) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    font.setUnderline(underline);
    label->setFont(font);
}

// The heading of a page: lowered, in the colours of an active title bar.
QLabel* TitlePanel(QWidget* page, const char* name, const char* caption) {
    auto* panel = NamedLabel(page, name, caption);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Without this the label would not fill itself with the Window colour set below, and the bar
    // would stay the colour of the page.
    panel->setAutoFillBackground(true);
    panel->setMargin(4);
    QPalette palette = panel->palette();
    // Reads the active group but sets the colour for all groups, so the heading keeps its look
    // when the dialog loses the focus.
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::HighlightedText));
    panel->setPalette(palette);
    QFont font = panel->font();
    font.setBold(true);
    panel->setFont(font);
    return panel;
}

// Positions grow towards the faster end: position 0 is an interval of 500 ms, position 499 one of
// 1 ms. The top stops one short of the limit so that an interval never becomes 0, which Rate could
// not divide by.
QSlider* TrackBar(QWidget* parent, const char* name) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, BarLimit - 1);
    bar->setTickInterval(50);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setPageStep(50);
    return bar;
}

// "Slow" [bar] "Fast"; both bars as long as each other, whatever their right-hand words.
QHBoxLayout* BarRow(QWidget* parent, QSlider* bar, const char* right) {
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Slow", parent));
    row->addWidget(bar, 1);
    auto* label = new QLabel(right, parent);
    // Reserves the width of the longer of the two right-hand words in use, so the "Fast" row gives
    // its bar no more room than the "Immediate" row does.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance("Immediate"));
    row->addWidget(label);
    return row;
}

// Whole hertz, rounded down: 10 ms gives 100 Hz, 300 ms gives 3 Hz, 500 ms gives 2 Hz. The
// interval must not be 0; the slider range guarantees that for both callers.
QString Rate(int interval) { return QString::number(1000 / interval) + " Hz"; }

} // namespace

// Leaves the dialog complete but with default values; LoadSettings replaces them with the real
// ones.
TformConfiguration::TformConfiguration(QWidget* parent, fw::TSmallPortSystem system)
    : QDialog(parent), system_(std::move(system)) {
    setObjectName("formConfiguration");
    setWindowTitle("Configuration");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    listBoxTabs_ = new QListWidget(this);
    listBoxTabs_->setObjectName("listBoxTabs");
    // The rows must stand in the same order as the pages added below and the Page enum, because
    // row, stack index and enum value are used interchangeably.
    listBoxTabs_->addItems({"Appearance", "Performance", "Startup", "Smallport driver"});
    listBoxTabs_->setFixedWidth(130);
    pageControlTabs_ = new QStackedWidget(this);
    pageControlTabs_->setObjectName("pageControlTabs");
    pageControlTabs_->addWidget(CreatePage("tabSheetAppearance", "panelAppearance", "Appearance",
                                           &TformConfiguration::FillAppearancePage));
    pageControlTabs_->addWidget(CreatePage("tabSheetTimers", "panelTimers", "Performance",
                                           &TformConfiguration::FillTimersPage));
    pageControlTabs_->addWidget(CreatePage("tabSheetHardware", "panelHardware", "Startup",
                                           &TformConfiguration::FillHardwarePage));
    pageControlTabs_->addWidget(CreatePage("tabSheetSmallport", "panelSmallport", "Smallport driver",
                                           &TformConfiguration::FillSmallportPage));
    pageControlTabs_->setFixedWidth(420);

    auto* pages = new QHBoxLayout;
    pages->addWidget(listBoxTabs_);
    pages->addWidget(pageControlTabs_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("buttonOK");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("buttonCancel");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(pages);
    layout->addLayout(buttons);
    // The dialog keeps to its layout's size hint and cannot be resized by the user. Anything that
    // changes that hint changes the window, which is why labels that come and go keep their room.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Connected only now, since the sliders do not exist until the timers page has been filled.
    connect(listBoxTabs_, &QListWidget::currentRowChanged, this, [this] { listBoxTabsClick(); });
    connect(trackBarTimerProcessing_, &QSlider::valueChanged, this, [this] { trackBarTimerProcessingChange(); });
    connect(trackBarTimerGraphics_, &QSlider::valueChanged, this, [this] { trackBarTimerGraphicsChange(); });
    // Slider positions 490 and, for the graphics interval of 1 ms set next, 499. Both setters also
    // fill the rate labels, which were created empty.
    SetProcessingInterval(DefaultInterval);
    SetGraphicsInterval(1);
    // Moves only the stack; the list stays without a current row until the dialog is first shown.
    SelectPage(PageAppearance);
}

// The page starts without a parent and gets one when the stack takes it in. The filler is a member
// function pointer called between the heading and the closing stretch, so whatever it adds sits
// under the heading and is pushed to the top.
QWidget* TformConfiguration::CreatePage(const char* name, const char* panelName, const char* caption,
                                        void (TformConfiguration::*fill)(QWidget*, QVBoxLayout*)) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(TitlePanel(page, panelName, caption));
    (this->*fill)(page, layout);
    layout->addStretch();
    return page;
}

QGroupBox* TformConfiguration::CheckBoxGroup(QWidget* page, const char* title,
                                             std::initializer_list<const char*> names) {
    auto* group = new QGroupBox(title, page);
    // Constructing the layout with the group installs it as the group's layout. It has to come
    // first, because AddCheckBox finds it through parent->layout().
    new QVBoxLayout(group);
    for (const char* name : names) AddCheckBox(group, name);
    return group;
}

// The parent must already have a layout. The box is not kept in a member; loading and storing look
// it up by its object name.
QCheckBox* TformConfiguration::AddCheckBox(QWidget* parent, const char* name) {
    auto* box = new QCheckBox(BoxNamed(name).caption, parent);
    box->setObjectName(name);
    parent->layout()->addWidget(box);
    return box;
}

void TformConfiguration::FillAppearancePage(QWidget* page, QVBoxLayout* layout) {
    layout->addWidget(CheckBoxGroup(page, "Appearance",
                                    {"checkBoxSplash", "checkBoxStartMinimized", "checkBoxSystemTray",
                                     "checkBoxAlwaysOnTop", "checkBoxTooltips"}));
}

// Creates the sliders and the labels that the two change handlers write to, so it must run before
// either handler can.
void TformConfiguration::FillTimersPage(QWidget* page, QVBoxLayout* layout) {
    auto* processing = new QGroupBox("Processing Interval", page);
    auto* processingLayout = new QVBoxLayout(processing);
    trackBarTimerProcessing_ = TrackBar(processing, "trackBarTimerProcessing");
    processingLayout->addLayout(BarRow(processing, trackBarTimerProcessing_, "Fast"));
    labelWarning_ = NamedLabel(processing, "labelWarning",
                               "Changing the interval can cause unexpected effects in existing projects.");
    labelWarning_->setWordWrap(true);
    Colour(labelWarning_, QColor(128, 0, 0));
    labelDefault_ = NamedLabel(processing, "labelDefault", "Restore default setting");
    Colour(labelDefault_, QColor(128, 0, 0), true);
    labelDefault_->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so the link's clicks are picked up in eventFilter.
    labelDefault_->installEventFilter(this);
    labelInformation_ = NamedLabel(processing, "labelInformation", "The interval is set to the default setting.");
    labelInformation_->setAlignment(Qt::AlignCenter);
    Colour(labelInformation_, QColor(0, 128, 0));
    // The warning and the link take the place of the information: keep the group's height.
    auto* notes = new QWidget(processing);
    auto* notesLayout = new QGridLayout(notes);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    notesLayout->addWidget(labelWarning_, 0, 0);
    notesLayout->addWidget(labelDefault_, 1, 0);
    // Spans both rows and so shares its cells with the warning and the link.
    // trackBarTimerProcessingChange shows either this label or those two, never all three.
    notesLayout->addWidget(labelInformation_, 0, 0, 2, 1);
    notes->setMinimumHeight(notesLayout->sizeHint().height());
    RetainSizeWhenHidden({labelWarning_, labelDefault_});
    processingLayout->addWidget(notes);
    layout->addWidget(processing);

    auto* graphics = new QGroupBox("Graphics Update Interval", page);
    auto* graphicsLayout = new QVBoxLayout(graphics);
    trackBarTimerGraphics_ = TrackBar(graphics, "trackBarTimerGraphics");
    graphicsLayout->addLayout(BarRow(graphics, trackBarTimerGraphics_, "Immediate"));
    layout->addWidget(graphics);

    auto* details = new QGroupBox("Timer Details", page);
    auto* detailsLayout = new QGridLayout(details);
    labelProcessingHz_ = NamedLabel(details, "labelProcessingHz", "");
    labelGraphics_ = NamedLabel(details, "labelGraphics", "Graphics:");
    labelGraphicsHz_ = NamedLabel(details, "labelGraphicsHz", "");
    labelModulesHz_ = NamedLabel(details, "labelModulesHz", "");
    detailsLayout->addWidget(NamedLabel(details, "labelProcessing", "Processing:"), 0, 0);
    detailsLayout->addWidget(labelProcessingHz_, 0, 1);
    detailsLayout->addWidget(labelGraphics_, 1, 0);
    detailsLayout->addWidget(labelGraphicsHz_, 1, 1);
    detailsLayout->addWidget(NamedLabel(details, "labelModules", "Modules:"), 2, 0);
    detailsLayout->addWidget(labelModulesHz_, 2, 1);
    detailsLayout->setColumnStretch(1, 1);
    // These two vanish at an interval of 1 ms; keeping their room stops the Modules row from
    // moving up.
    RetainSizeWhenHidden({labelGraphics_, labelGraphicsHz_});
    layout->addWidget(details);
}

void TformConfiguration::FillHardwarePage(QWidget* page, QVBoxLayout* layout) {
    layout->addWidget(CheckBoxGroup(page, "Startup", {"checkBoxLaunchPulsetap", "checkBoxLaunchUnibridge"}));
    layout->addWidget(CheckBoxGroup(page, "Shutdown", {"checkBoxClosePulsetap", "checkBoxCloseUnibridge"}));
}

void TformConfiguration::FillSmallportPage(QWidget* page, QVBoxLayout* layout) {
    auto* group = new QGroupBox("Smallport driver", page);
    group->setObjectName("groupBoxSmallport");
    auto* grid = new QGridLayout(group);
    grid->addWidget(NamedLabel(group, "labelSmallportLocation", "Smport.sys location:"), 0, 0);
    labelSmallportStarted_ = NamedLabel(group, "labelSmallportStarted", "Started");
    labelSmallportStopped_ = NamedLabel(group, "labelSmallportStopped", "Stopped");
    // Both labels go into the same grid cell; the driver query decides for each one whether it
    // shows.
    for (QLabel* label : {labelSmallportStarted_, labelSmallportStopped_}) {
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(label, 0, 1);
    }
    Colour(labelSmallportStarted_, QColor(0, 128, 0));
    Colour(labelSmallportStopped_, QColor(255, 0, 0));
    labelSmallportLocation2_ = NamedLabel(group, "labelSmallportLocation2", "");
    labelSmallportLocation2_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(labelSmallportLocation2_, 1, 0, 1, 2);

    // Used for all five driver buttons, so each click takes the same route through
    // RunSmallPortCommand.
    auto button = [&](const char* name, const char* caption, fw::TSmallPortCommand command) {
        auto* b = new QPushButton(caption, group);
        b->setObjectName(name);
#ifdef Q_OS_WIN
        // The installer asks for elevation.
        b->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
#endif
        // The command is captured by value because the connection outlives this function and its
        // locals.
        connect(b, &QPushButton::clicked, this, [this, command] { RunSmallPortCommand(command); });
        return b;
    };
    using Command = fw::TSmallPortCommand;
    // The two install captions are only initial texts: tabSheetSmallportShow replaces them with
    // those the query returns.
    buttonSmallportInstallAuto_ =
        button("buttonSmallportInstallAuto", "&Install driver (auto start)", Command::InstallAuto);
    buttonSmallportInstallManual_ =
        button("buttonSmallportInstallManual", "&Install driver (manual start)", Command::InstallManual);
    buttonSmallportRemove_ = button("buttonSmallportRemove", "&Remove driver", Command::Remove);
    buttonSmallportStart_ = button("buttonSmallportStart", "&Start driver", Command::Start);
    buttonSmallportStop_ = button("buttonSmallportStop", "S&top driver", Command::Stop);
    grid->setRowMinimumHeight(2, 8);
    grid->addWidget(buttonSmallportInstallAuto_, 3, 0, 1, 2);
    grid->addWidget(buttonSmallportInstallManual_, 4, 0, 1, 2);
    grid->addWidget(buttonSmallportRemove_, 5, 0, 1, 2);
    grid->setRowMinimumHeight(6, 8);
    grid->addWidget(buttonSmallportStart_, 7, 0);
    grid->addWidget(buttonSmallportStop_, 7, 1);
    layout->addWidget(group);
}

// Cancel leaves the interval and check box settings as they were, since nothing is written back
// before exec() returns Accepted.
bool TformConfiguration::Exchange(fw::TFlarewaveSettings& settings) {
    LoadSettings(settings);
    CenterOnScreen();
    // Set only while the dialog runs, so that a driver command started from a button can update
    // the same settings object. It is cleared before returning because the reference belongs to
    // the caller.
    settings_ = &settings;
    const bool accepted = exec() == QDialog::Accepted;
    settings_ = nullptr;
    if (accepted) StoreSettings(settings);
    return accepted;
}

void TformConfiguration::LoadSettings(const fw::TFlarewaveSettings& settings) {
    SetProcessingInterval(settings.Interval);
    SetGraphicsInterval(settings.IntervalGraphics);
    // findChild searches the whole widget tree below the dialog, so it does not matter which page
    // holds the box.
    for (const TBoundBox& box : BoundBoxes) findChild<QCheckBox*>(box.name)->setChecked(settings.*box.setting);
}

// Reads the controls only and checks nothing further; the slider range already keeps both
// intervals within 1 to 500 ms.
void TformConfiguration::StoreSettings(fw::TFlarewaveSettings& settings) const {
    for (const TBoundBox& box : BoundBoxes) settings.*box.setting = findChild<QCheckBox*>(box.name)->isChecked();
    settings.Interval = ProcessingInterval();
    settings.IntervalGraphics = GraphicsInterval();
}

// The engine function applies the rule and calls ask if it needs an answer; its result decides
// whether the dialog opens.
void TformConfiguration::ApplySmallPortStartUpRule(QWidget* mainWindow, fw::TFlarewaveSettings& settings,
                                                   const std::function<void()>& openConfiguration) {
    auto ask = [mainWindow](const std::string& question) {
        // The engine text has Windows line ends; the message box gets plain line feeds.
        QString text = Local(question).replace("\r\n", "\n");
        QMessageBox box(QMessageBox::Question, mainWindow ? mainWindow->windowTitle() : QString("Flarewave"), text,
                        QMessageBox::Yes | QMessageBox::No, mainWindow);
        box.setObjectName("smallPortQuestion");
        box.setDefaultButton(QMessageBox::Yes);
        // Escape, or closing the box, counts as No, although Yes is the default for Enter.
        box.setEscapeButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    };
    if (!fw::ApplySmallPortStartUpRule(settings, *system_.Services, ask)) return;
    // Must come before the callback, so that the dialog's first showing takes over this page.
    SelectPage(PageSmallport);
    openConfiguration();
}

// Does not touch the list. While the list has no current row, listBoxTabsClick copies this index
// into it; once it has one, the next showing follows the list.
void TformConfiguration::SelectPage(Page page) { pageControlTabs_->setCurrentIndex(page); }

TformConfiguration::Page TformConfiguration::ActivePage() const {
    return static_cast<Page>(pageControlTabs_->currentIndex());
}

// An interval outside 1 to 500 is clamped by the slider: 0 asks for position 500 and gets 499,
// which reads back as 1 ms; 600 asks for -100 and gets 0, which reads back as 500 ms.
void TformConfiguration::SetProcessingInterval(int ms) {
    trackBarTimerProcessing_->setValue(BarLimit - ms);
    // Called directly because setValue sends no signal when the position stays the same, and the
    // labels must be right in that case too.
    trackBarTimerProcessingChange();
}

int TformConfiguration::ProcessingInterval() const { return BarLimit - trackBarTimerProcessing_->value(); }

void TformConfiguration::SetGraphicsInterval(int ms) {
    trackBarTimerGraphics_->setValue(BarLimit - ms);
    trackBarTimerGraphicsChange();
}

int TformConfiguration::GraphicsInterval() const { return BarLimit - trackBarTimerGraphics_->value(); }

// Keeps the notes and the rate in step with the slider, whether the user moved it or code set it.
void TformConfiguration::trackBarTimerProcessingChange() {
    const bool standard = ProcessingInterval() == DefaultInterval;
    labelWarning_->setVisible(!standard);
    labelDefault_->setVisible(!standard);
    labelInformation_->setVisible(standard);
    labelProcessingHz_->setText(Rate(ProcessingInterval()));
}

void TformConfiguration::trackBarTimerGraphicsChange() {
    labelGraphicsHz_->setText(Rate(GraphicsInterval()));
    // At 1 ms, the "Immediate" end of the bar, there is no graphics rate worth showing and its row
    // is hidden; from 2 ms (500 Hz) on it appears.
    const bool limited = GraphicsInterval() > 1;
    labelGraphics_->setVisible(limited);
    labelGraphicsHz_->setVisible(limited);
}

void TformConfiguration::labelDefaultClick() { SetProcessingInterval(DefaultInterval); }

// The clock is read when the page is shown or chosen, not continuously, so the figure stands still
// while the page is open. A frequency of 0 is shown as "< 1000 Hz".
void TformConfiguration::tabSheetTimersShow() {
    const int64_t frequency = fw::ClockFrequency();
    labelModulesHz_->setText(frequency == 0 ? QString("< 1000 Hz") : QString::number(frequency) + " Hz");
}

// Runs on a change of row and on every showing of the dialog, so the page in view is refreshed
// even when the row did not change.
void TformConfiguration::listBoxTabsClick() {
    if (listBoxTabs_->currentRow() < 0) {
        // Selecting the row calls back here; that call shows the page.
        listBoxTabs_->setCurrentRow(pageControlTabs_->currentIndex());
        // The nested call has already done the work below, so going on would query the page a
        // second time.
        return;
    }
    pageControlTabs_->setCurrentIndex(listBoxTabs_->currentRow());
    if (ActivePage() == PageTimers) tabSheetTimersShow();
    if (ActivePage() == PageSmallport) tabSheetSmallportShow();
}

// Takes one snapshot of the driver's state and sets the whole page from it, so labels and buttons
// agree with each other.
void TformConfiguration::tabSheetSmallportShow() {
    const fw::TSmallPortPage page = fw::QuerySmallPortPage(*system_.Services);
    labelSmallportLocation2_->setText(Local(page.Location));
    labelSmallportStarted_->setVisible(page.StartedVisible);
    labelSmallportStopped_->setVisible(page.StoppedVisible);
    buttonSmallportInstallAuto_->setText(Local(page.InstallAutoCaption));
    buttonSmallportInstallManual_->setText(Local(page.InstallManualCaption));
    buttonSmallportRemove_->setEnabled(page.RemoveEnabled);
    buttonSmallportStart_->setEnabled(page.StartEnabled);
    buttonSmallportStop_->setEnabled(page.StopEnabled);
}

// Works with or without a running Exchange: with settings at hand the engine may update them,
// otherwise only the tool is run.
void TformConfiguration::RunSmallPortCommand(fw::TSmallPortCommand command) {
    uintptr_t owner = 0;
#ifdef Q_OS_WIN
    // The native handle of this dialog, handed on as the owner window; on other platforms the
    // owner stays 0.
    owner = static_cast<uintptr_t>(winId());
#endif
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (settings_)
        fw::RunSmallPortCommand(*settings_, system_, command, owner);
    else
        fw::RunSmallPortTool(system_, command, owner);
    // Override cursors form a stack, so each set needs exactly one restore.
    QApplication::restoreOverrideCursor();
    // Asks again instead of assuming success: the page then shows the real state even when the
    // command failed or was refused.
    tabSheetSmallportShow();
}

void TformConfiguration::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Comes before the focus is set, so the list already has its row from the stack when it
    // receives the focus.
    listBoxTabsClick();
    listBoxTabs_->setFocus();
}

// Acts on the release of the left button over the link and swallows that event; everything else
// goes on to QDialog.
bool TformConfiguration::eventFilter(QObject* watched, QEvent* event) {
    if (watched == labelDefault_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        labelDefaultClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TformConfiguration::CenterOnScreen() {
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The size must be settled before it is used for centring, since the dialog may not have been
    // shown yet.
    adjustSize();
    QRect frame(QPoint(0, 0), size());
    // Centres within the area left free by task bars and docks. The rectangle is the dialog
    // without its window frame, so the title bar is not counted.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
