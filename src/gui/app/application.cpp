#include "gui/app/application.h"

#include <QApplication>
#include <QSocketNotifier>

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
#include "platform/interrupts.h"

namespace {

// A terminate or interrupt signal closes the main window without a question, after writing
// the recovery copy of unsaved work; the settings are written as at any other exit. Caught
// from the first moment on, so a signal that comes while the program starts is not lost: it
// closes the window as soon as there is one.
void CloseOnTerminate(TformFlarewave& window) {
    const int descriptor = fw::TerminateDescriptor();
    if (descriptor < 0) return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
        fw::TakeTerminateRequest();
        window.Terminate();
    });
}

} // namespace

int RunFlarewave(int argc, char** argv) {
    fw::CatchTerminateRequests();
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

    CloseOnTerminate(*main);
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
