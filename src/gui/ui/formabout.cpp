/*
 * Shows the program's version, the libraries it uses and their licences. The constructor stacks a
 * header, a table of contributions and a notice; clicking a licence name lays a frame with the
 * text over the notice. At most one such frame exists, held in frame_: ShowFrame replaces it,
 * PlaceFrame keeps it on the notice as the layout moves, and hiding the dialog frees it. Web links
 * go through openUrl_, which can be replaced.
 */
#include "gui/ui/formabout.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

#include "engine/core/version.h"

#include "gui/ui/appicon.h"

namespace {

// A part the program is built on: one row of "Contributions" and the frame with its licence.
struct Credit {
    QString label;   // object name of the clickable name
    QString name;
    QString authors;
    QString licence;
    QString link;    // host name: the link opens "http://" + link + "/"
    QString frame;   // object name of the licence frame
    QString title;   // the frame's caption
    QStringList texts; // resources shown in the frame, one after the other
};

// Built on the first call and kept until the program ends. The click handlers hold references to
// its elements, so the list must stay constant and static.
const std::vector<Credit>& Credits() {
    static const std::vector<Credit> credits = {
        {"labelQt", "Qt toolkit", "The Qt Company Ltd. and contributors", "LGPL v3", "www.qt.io", "frameAboutQt",
         "Qt toolkit: GNU Lesser General Public License v3",
         {":/about/qt.txt", ":/about/LGPL-3.txt", ":/about/GPL-3.txt"}},
        {"labelPugixml", "pugixml XML parser", "Arseny Kapoulkine", "MIT", "pugixml.org", "frameAboutPugixml",
         "pugixml XML parser: MIT licence", {":/about/pugixml.txt"}},
#ifdef FW_LINKS_LUAJIT
        {"labelLuaJIT", "LuaJIT scripting engine", "Mike Pall", "MIT", "luajit.org", "frameAboutLuaJIT",
         "LuaJIT scripting engine: MIT licence", {":/about/luajit.txt"}},
#endif
    };
    return credits;
}

// Joins the resources with a blank line between them. One that cannot be opened is left out
// without a message, and if none opens the result is empty.
QString ReadTexts(const QStringList& resources) {
    QString text;
    for (const QString& resource : resources) {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
        if (!text.isEmpty()) text += "\n\n";
        text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// A label that looks and acts like a link: underlined, in the link colour, with a hand cursor.
class TLinkLabel : public QLabel {
public:
    TLinkLabel(const QString& text, const QString& tip, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick)) {
        QFont underlined = font();
        underlined.setUnderline(true);
        setFont(underlined);
        QPalette colours = palette();
        // QLabel paints plain text in the WindowText role, so that is the colour to replace.
        colours.setColor(QPalette::WindowText, colours.color(QPalette::Link));
        setPalette(colours);
        setCursor(Qt::PointingHandCursor);
        setToolTip(tip);
        // Keeps the label no wider than its text; otherwise it would fill its grid cell and the
        // empty space beside the name would be clickable too.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Acting on release, and only inside the label, lets the user cancel a click by dragging
        // off it, as with a button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onClick_();
        else
            QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

// Prefers the icon set for the whole application and draws one only when there is none.
QIcon ApplicationIcon() {
    QIcon icon = QApplication::windowIcon();
    return icon.isNull() ? FlarewaveIcon() : icon;
}

QLabel* IconLabel(QWidget* parent, const char* name, int size) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Asks for a pixmap to suit the screen's scale: at a ratio of 2, a 64-unit label requests 128
    // device pixels and stays sharp.
    label->setPixmap(ApplicationIcon().pixmap(QSize(size, size), parent->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QFont LicenceFont() { return QFontDatabase::systemFont(QFontDatabase::FixedFont); }

// The licence texts are laid out in lines of up to 78 columns; a frame shows them unbroken.
int LicenceTextWidth() {
    // Two columns more than the longest line, as slack against wrapping.
    constexpr int Columns = 80;
    constexpr int FramesAndMargins = 40; // group box, memo frame and document margins
    int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With characters 8 pixels wide and a 16-pixel scroll bar this gives 640 + 16 + 40 = 696.
    return QFontMetrics(LicenceFont()).horizontalAdvance(QString(Columns, 'x')) + scrollBar + FramesAndMargins;
}

// The scale applies to the label's own font, so the title follows the user's font size: 9 points
// at scale 2.0 become 18.
QLabel* ScaledLabel(const QString& text, QWidget* parent, double scale, bool bold) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

TformAbout::TformAbout(QWidget* parent) : QDialog(parent) {
    // The texts live in a static library: its resources are not registered by themselves.
    Q_INIT_RESOURCE(formabout);
    openUrl_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    setObjectName("formAbout");
    setWindowTitle(QString("About Flarewave V%1").arg(fw::ProgramVersion));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);

    // Must be installed before the Add methods run, as they fetch it through layout() and cast it
    // to QVBoxLayout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(12);
    AddHeader();
    AddContributions();
    AddNotice();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("buttonOK");
    ok->setDefault(true);
    ok->setMinimumWidth(88);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    // Ties the dialog's size to its contents, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The links look up openUrl_ when clicked, so an opener set after construction applies to them
// too.
void TformAbout::SetUrlOpener(std::function<void(const QUrl&)> opener) { openUrl_ = std::move(opener); }

// Escape and the window's close button arrive here, so every way of closing the box counts as
// accepted.
void TformAbout::reject() { accept(); }

void TformAbout::AddHeader() {
    auto* header = new QHBoxLayout;
    header->setSpacing(14);
    header->addWidget(IconLabel(this, "imageIconLeft", 64));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addStretch();
    QLabel* title = ScaledLabel("Flarewave", this, 2.0, true);
    title->setObjectName("labelTitle");
    title->setAlignment(Qt::AlignCenter);
    titles->addWidget(title);
    QString version = QString("Version %1 \u2013 a modular light-show controller").arg(fw::ProgramVersion);
    QLabel* subtitle = ScaledLabel(version, this, 1.0, false);
    subtitle->setAlignment(Qt::AlignCenter);
    titles->addWidget(subtitle);
    titles->addStretch();
    header->addLayout(titles, 1);
    header->addWidget(IconLabel(this, "imageIconRight", 64));
    static_cast<QVBoxLayout*>(layout())->addLayout(header);
}

void TformAbout::AddContributions() {
    auto* group = new QGroupBox("Contributions", this);
    group->setObjectName("groupBoxContributions");
    auto* grid = new QGridLayout(group);
    grid->setContentsMargins(12, 10, 12, 12);
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    auto* hint = new QLabel("Flarewave is built on these libraries. Click a name to read its licence.", group);
    grid->addWidget(hint, 0, 0, 1, 4);
    int row = 1;
    for (const Credit& credit : Credits()) {
        // Holding credit by reference is sound because Credits() never changes or frees its
        // elements.
        auto* name = new TLinkLabel(credit.name, "Show the licence", group,
                                    [this, &credit] { ShowFrame(credit.frame, credit.title, credit.texts); });
        name->setObjectName(credit.label);
        QUrl url("http://" + credit.link + "/");
        auto* link = new TLinkLabel(credit.link, "Open " + url.toString() + " in the web browser", group,
                                    [this, url] { openUrl_(url); });
        link->setObjectName(credit.label + "Link");
        grid->addWidget(name, row, 0);
        grid->addWidget(new QLabel(credit.authors, group), row, 1);
        grid->addWidget(new QLabel(credit.licence, group), row, 2);
        grid->addWidget(link, row, 3);
        ++row;
    }
    // The authors' column takes the spare width, which pushes licence and link to the right edge.
    grid->setColumnStretch(1, 1);
    static_cast<QVBoxLayout*>(layout())->addWidget(group);
}

void TformAbout::AddNotice() {
    groupBoxNotice_ = new QGroupBox("Flarewave", this);
    groupBoxNotice_->setObjectName("groupBoxNotice");
    // Room for a few full lines of licence text once a frame covers the group.
    groupBoxNotice_->setMinimumSize(LicenceTextWidth(), 150);
    auto* lines = new QVBoxLayout(groupBoxNotice_);
    lines->setContentsMargins(12, 10, 12, 12);
    lines->setSpacing(4);
    lines->addWidget(ScaledLabel(QString("Flarewave V%1").arg(fw::ProgramVersion), groupBoxNotice_, 1.0, true));
    lines->addWidget(new QLabel("Copyright \u00a9 the Flarewave developers.", groupBoxNotice_));
    lines->addWidget(new QLabel("Flarewave is free software: you may use, change and pass it on under the "
                                "terms of the",
                                groupBoxNotice_));
    auto* licence = new TLinkLabel("Mozilla Public License V1.1", "Show the licence", groupBoxNotice_,
                                   [this] { ShowFrame("frameAboutMPL", "Mozilla Public License V1.1",
                                                      {":/about/MPL-1.1.txt"}); });
    licence->setObjectName("labelLicence");
    lines->addWidget(licence);
    lines->addStretch();
    // Reports the notice's moves and resizes to eventFilter, because the frame is in no layout
    // that would move it along.
    groupBoxNotice_->installEventFilter(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(groupBoxNotice_);
}

// The frame is a child of the dialog but not of its layout, so it can lie over the notice without
// shifting anything. An earlier frame is freed first.
void TformAbout::ShowFrame(const QString& name, const QString& title, const QStringList& texts) {
    FreeFrame();
    frame_ = new QGroupBox(title, this);
    frame_->setObjectName(name);
    frame_->setAutoFillBackground(true); // the notice, title and all, must not show through
    auto* layout = new QVBoxLayout(frame_);
    layout->setContentsMargins(8, 6, 8, 8);
    auto* memo = new QPlainTextEdit(frame_);
    memo->setObjectName("memo");
    memo->setReadOnly(true);
    memo->setFont(LicenceFont());
    memo->setPlainText(ReadTexts(texts));
    layout->addWidget(memo);
    PlaceFrame();
    frame_->show();
    frame_->raise();
}

void TformAbout::FreeFrame() {
    // Takes the memo and layout with it; deleting null does nothing, so a call without a frame is
    // harmless.
    delete frame_;
    frame_ = nullptr;
}

void TformAbout::PlaceFrame() {
    // Both boxes are children of the dialog, so their geometries share one coordinate system.
    if (frame_) frame_->setGeometry(groupBoxNotice_->geometry());
}

void TformAbout::CentreOnScreen() {
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Includes the title bar and borders, matching move(), which places the outer frame. A 740 by
    // 520 frame on a 1920 by 1040 area at the origin lands at 590, 260.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void TformAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event); // places the dialog over its parent: centre it on the screen instead
    // A spontaneous show comes from the window system, as when the box is restored from minimised;
    // it then stays where the user left it.
    if (!event->spontaneous()) CentreOnScreen();
}

void TformAbout::hideEvent(QHideEvent* event) {
    // A minimised box keeps its frame; one that is closed shows the notice when opened again.
    if (!event->spontaneous()) FreeFrame();
    QDialog::hideEvent(event);
}

bool TformAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == groupBoxNotice_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        PlaceFrame();
    // The event is only observed: passing it on lets the notice handle its own move or resize.
    return QDialog::eventFilter(watched, event);
}
