// A stand-in companion program for the end-to-end tests: a window titled after the program's
// own file name ("pulsetap" shows "Pulsetap"), which notes in $FW_COMPANION_LOG when it
// starts and when it is asked to close.

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {

void Note(const QString& line) {
    QFile log(qEnvironmentVariable("FW_COMPANION_LOG"));
    if (log.fileName().isEmpty() || !log.open(QIODevice::Append | QIODevice::Text)) return;
    log.write((line + "\n").toUtf8());
}

class TCompanionWindow : public QLabel {
public:
    explicit TCompanionWindow(const QString& title) : QLabel(title) {
        setWindowTitle(title);
        resize(200, 60);
    }

protected:
    void closeEvent(QCloseEvent* event) override {
        Note(windowTitle() + " close " + QDir::currentPath());
        event->accept();
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).baseName();
    QString title = name.left(1).toUpper() + name.mid(1);
    TCompanionWindow window(title);
    window.show();
    Note(title + " start " + QDir::currentPath());
    return app.exec();
}
