// Draws the program's icon into a hicolor theme folder, one PNG per size the window uses:
// <folder>/<N>x<N>/apps/flarewave.png.

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <cstdio>

#include "gui/ui/appicon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fw_render_icon FOLDER\n");
        return 2;
    }
    // Pixmaps need an application, not a screen: the build may run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (const QSize& size : FlarewaveIcon().availableSizes()) {
        const QString apps = QString("%1/%2x%3/apps").arg(folder).arg(size.width()).arg(size.height());
        const QString file = apps + "/flarewave.png";
        if (!QDir().mkpath(apps) || !FlarewaveIconPixmap(size.width()).save(file, "PNG")) {
            std::fprintf(stderr, "fw_render_icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
