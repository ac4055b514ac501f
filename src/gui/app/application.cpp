#include "gui/app/application.h"

#include <QApplication>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/module/watchdog.h"
#include "gui/app/formflarewave.h"
#include "gui/app/splash.h"
#include "gui/ui/appicon.h"
#include "platform/files.h"

#ifndef _WIN32
#include <QSocketNotifier>
#include <csignal>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// A terminate or interrupt signal closes the main window without a question, after writing
// the recovery copy of unsaved work; the settings are written as at any other exit.
int signalPipe[2] = {-1, -1};

void OnTerminate(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t written = write(signalPipe[1], &byte, 1);
}

// From the first moment on, so a signal that comes while the program starts is not lost: it
// closes the window as soon as there is one.
void CatchTerminate() {
    if (pipe(signalPipe) != 0) return;
    struct sigaction action = {};
    action.sa_handler = OnTerminate;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void CloseOnTerminate(TformFlarewave& window) {
    if (signalPipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        char byte;
        [[maybe_unused]] ssize_t got = read(signalPipe[0], &byte, 1);
        window.Terminate();
    });
}
#endif

} // namespace

int RunFlarewave(int argc, char** argv) {
#ifndef _WIN32
    CatchTerminate();
#endif
    fw::TFlarewaveSettings settings; // written back when it goes out of scope, also on failure
    // Module code that crashes or does not return is named; the next start reads the note.
    fw::InstallCrashHandler(settings.Folder());
    fw::TWatchdog watchdog;
    // The X11 class of every window, by which instances find each other. No display name: Qt
    // would add it to every window's caption.
    QCoreApplication::setApplicationName("TformFlarewave");
    QApplication application(argc, argv);
    QApplication::setWindowIcon(FlarewaveIcon());
    std::vector<std::string> args(argv + 1, argv + argc);

    std::unique_ptr<TformFlarewave> main;
    {
        std::unique_ptr<TformSplash> splash;
        if (settings.Splash) {
            splash = std::make_unique<TformSplash>();
            splash->show();
            splash->repaint();
        }
        main = std::make_unique<TformFlarewave>(settings, fw::ExecutableFolder(), splash.get());
        main->CreateForms();
    } // the splash is freed here, also when creation fails

#ifndef _WIN32
    CloseOnTerminate(*main);
#endif
    // The manager windows stay open with the main window; the program ends with the main window.
    QObject::connect(main.get(), &TformFlarewave::Closed, &application, &QCoreApplication::quit);
    main->StartUp(args);
    // A terminate signal during a start-up message ended its loop: the program ends here.
    int result = 0;
    if (!main->Terminating()) {
        main->show();
        result = application.exec();
    }
    main->EndProgram();
    main.reset();
    return result;
}
