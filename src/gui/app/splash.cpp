/*
 * Shows loading progress as four rows of caption and file label, all created up front but hidden,
 * over a background painted by hand. The loader id is used directly as the row index, so it has to
 * lie between 0 and 3. A start reveals the row's caption; each file name and the final "done." go
 * through one helper that replaces the text beside it.
 */
#include "gui/app/splash.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

#include "engine/core/version.h"
#include "gui/ui/appicon.h"

namespace {

// These three tables run in parallel: entry i of each belongs to row i, so their order has to
// match the loader ids.
const char* const CaptionTexts[] = {"Loading modules:", "Loading components:", "Loading LUA plugins:",
                                    "Loading DLOP plugins:"};
const char* const CaptionNames[] = {"labelModules", "labelComponents", "labelLua", "labelDlop"};
const char* const FileNames[] = {"labelModulesFile", "labelComponentsFile", "labelLuaFile", "labelDlopFile"};

} // namespace

TformSplash::TformSplash(QWidget* parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName("formSplash");
    setWindowTitle(ApplicationTitle); // for a task bar that lists it
    setFixedSize(400, 251);
    // Needs the fixed size set above: a 1920 by 1080 screen at the origin gives (959, 539) - (199,
    // 125), so the window goes to (760, 414).
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());

    QPalette light = palette();
    light.setColor(QPalette::WindowText, Qt::white);

    labelVersion = new QLabel(QString("V %1").arg(fw::ProgramVersion), this);
    labelVersion->setObjectName("labelVersion");
    labelVersion->setPalette(light);
    labelVersion->setGeometry(300, 90, 90, 16);

    for (int i = 0; i < 4; ++i) {
        captionLabels[i] = new QLabel(CaptionTexts[i], this);
        captionLabels[i]->setObjectName(CaptionNames[i]);
        captionLabels[i]->setGeometry(16, 150 + i * 20, 130, 16);
        fileLabels[i] = new QLabel(this);
        fileLabels[i]->setObjectName(FileNames[i]);
        fileLabels[i]->setGeometry(150, 150 + i * 20, 240, 16);
        // Without the explicit hide, the labels would appear together with the window.
        for (QLabel* label : {captionLabels[i], fileLabels[i]}) {
            label->setPalette(light);
            label->hide();
        }
    }
}

void TformSplash::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(10, 12, 40));
    sky.setColorAt(1, QColor(90, 20, 60));
    painter.fillRect(rect(), sky);
    painter.setPen(QColor(255, 190, 60));
    QFont title = font();
    title.setPointSize(28);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 30, width(), 60), Qt::AlignCenter, "Flarewave");
}

void TformSplash::LoaderStarted(fw::LoaderId loader) {
    captionLabels[loader]->show();
    repaint();
}

void TformSplash::LoaderFile(fw::LoaderId loader, const std::string& fileName) {
    SetFileLabel(loader, QString::fromLocal8Bit(fileName.c_str()) + "...");
}

// Overwrites the last file name, and shows the label even when the loader reported no file.
void TformSplash::LoaderDone(fw::LoaderId loader) { SetFileLabel(loader, "done."); }

void TformSplash::SetFileLabel(fw::LoaderId loader, const QString& text) {
    fileLabels[loader]->setText(text);
    fileLabels[loader]->show();
    repaint();
}
