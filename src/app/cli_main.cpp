// flarewave-cli: the engine without a window.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/core/catalog.h"
#include "engine/core/catalog_report.h"
#include "engine/core/errors.h"
#include "engine/app/session.h"
#include "engine/core/settings.h"
#include "engine/core/text.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"
#include "engine/module/fault_guard.h"
#include "engine/module/watchdog.h"
#include "platform/files.h"
#include "platform/interrupts.h"
#include "platform/registry.h"

namespace {

using Clock = std::chrono::steady_clock;

void WriteUsage(std::ostream& out) {
    out << "usage: flarewave-cli catalog\n"
           "       flarewave-cli run FILE [--passes N] [--default-settings]\n"
           "       flarewave-cli convert IN OUT\n"
           "  catalog   list the extensions found beside this program, the menus they make\n"
           "            and every file that was left out, with the reason\n"
           "  run       open a desktop (.fwd, or desktop XML) and run its processing passes\n"
           "            at the processing interval, N of them or until interrupted. The\n"
           "            intervals and options are the user's settings, as the window keeps\n"
           "            them (read, never written); --default-settings runs on the defaults\n"
           "  convert   rewrite a desktop between the text form and XML (OUT ending in .xml)\n"
        << fw::RegistryStore::DefaultStoreText;
}

int Usage() {
    WriteUsage(std::cerr);
    return 2;
}

std::atomic<bool> interrupted{false};

// Ctrl+C and SIGTERM end a run, also one whose main thread is stuck in a module call: a thread
// of its own takes them (they are blocked in every other thread), waits a while for the run to
// end, and else names the call and ends the process.
class TInterrupts {
public:
    static constexpr std::chrono::seconds Grace{3};

    // Before any other thread starts, so that all of them leave the two signals to this one.
    TInterrupts() : taker_([this](int signal) { Take(signal); }) {}
    ~TInterrupts() { Finished(); }
    TInterrupts(const TInterrupts&) = delete;
    TInterrupts& operator=(const TInterrupts&) = delete;

    // The run has ended: an interrupt from now on is left to the ending.
    void Finished() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

private:
    void Take(int signal) {
        interrupted = true;
        std::unique_lock lock(mutex_);
        if (finished_) return;
        if (changed_.wait_for(lock, Grace, [this] { return finished_; })) return;
        std::string call = fw::DescribeCurrentCall();
        std::fprintf(stderr, "flarewave-cli: interrupted, but %s has not returned; ending without it.\n",
                     call.empty() ? "the processing" : call.c_str());
        std::fflush(stderr);
        std::_Exit(128 + signal);
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false;
    fw::TInterruptTaker taker_; // last: its thread ends before the rest goes
};

// A tick's exception: each distinct message once, the repeats counted.
class TTickErrors {
public:
    void Report(const std::exception& e) {
        if (last_ == e.what()) {
            ++repeats_;
            return;
        }
        WriteRepeats();
        last_ = e.what();
        std::cerr << "Exception: " << last_ << '\n';
    }
    void WriteRepeats() {
        if (repeats_ > 0) std::cerr << "Exception: the same " << repeats_ << " times more\n";
        repeats_ = 0;
    }

private:
    std::string last_;
    long repeats_ = 0;
};

// The tool's main thread: waits for the clock's hand-overs and the load timer, and answers
// the engine's messages on stderr. An error message makes the run fail.
class TConsoleHost final : public fw::IMainThreadWaker, public fw::ILoadTimer, public fw::IUserPrompts {
public:
    void WakeMainThread() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        changed_.notify_one();
    }
    void Arm(int intervalMs) override { loadDue_ = Clock::now() + std::chrono::milliseconds(intervalMs); }
    void ShowMessage(const std::string& caption, const std::string& text) override {
        std::cerr << caption << ": " << text << '\n';
        if (caption == "Error") failed = true;
    }
    bool PickDlop(const std::vector<std::string>&, std::string&) override { return false; }

    // Waits until the clock hands a tick over, the load timer is due, or a short while passed
    // (so an interrupt is noticed); tells which.
    enum class Event { Tick, Load, None };
    Event Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        auto until = Clock::now() + std::chrono::milliseconds(50);
        if (loadDue_ && *loadDue_ < until) until = *loadDue_;
        changed_.wait_until(lock, until, [this] { return woken_ || LoadDue(); });
        // The load timer first: ticks come back to back, and a timer served only between them
        // would never fire. A tick left pending waits for the next call.
        if (LoadDue()) {
            loadDue_.reset();
            return Event::Load;
        }
        if (woken_) {
            woken_ = false;
            return Event::Tick;
        }
        return Event::None;
    }

    bool failed = false;

private:
    bool LoadDue() const { return loadDue_ && Clock::now() >= *loadDue_; }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool woken_ = false;
    std::optional<Clock::time_point> loadDue_; // main thread only
};

int RunCatalog() {
    fw::TCatalog catalog(fw::ExecutableFolder());
    catalog.Discover();
    fw::WriteCatalogReport(catalog, std::cout);
    return 0;
}

// The user's settings, read and never written, or the defaults.
fw::TFlarewaveSettings MakeSettings(bool userSettings) {
    if (!userSettings) return fw::TFlarewaveSettings(fw::TFlarewaveSettings::NoRegistry{});
    return fw::TFlarewaveSettings(fw::RegistryStore(), fw::TFlarewaveSettings::ReadOnly{});
}

// A desktop opened with the catalog of the tool's own folder.
struct TOpenedShow {
    TOpenedShow(const std::string& file, bool userSettings)
        : settings(MakeSettings(userSettings)),
          session(settings, fw::ExecutableFolder(), {console, console, nullptr, &console}) {
        if (!fw::FileExists(file)) throw fw::Exception("Cannot open file \"" + file + "\".");
        session.Catalog().Discover();
        session.TellMaster();
        session.Document().OpenAny(file);
    }
    fw::TFlarewaveSettings settings;
    TConsoleHost console;
    fw::TSession session;
};

int RunDesktop(const std::string& file, long passes, bool userSettings) {
    TInterrupts interrupts;
    // A crash names its module on stderr, and in the note the window's next start reads.
    fw::InstallCrashHandler(fw::RegistryStore::DefaultFolder());
    std::error_code ec;
    fw::SetCrashNoteShow(std::filesystem::absolute(file, ec).string());
    fw::TWatchdog watchdog;
    TOpenedShow show(file, userSettings);
    TConsoleHost& console = show.console;
    fw::TSession& session = show.session;
    if (console.failed) return 1;
    const fw::TFlarewaveSettings& settings = show.settings;
    std::cerr << "settings: " << (settings.FromStore() ? fw::RegistryStore().Location() : std::string("defaults"))
              << '\n';

    long done = 0;
    session.Ticks().SetPass([&] {
        if (passes >= 0 && done >= passes) return; // the last hand-over of a stopping clock
        ++done; // also a pass that fails
        session.Desktop().Process();
    });
    TTickErrors tickErrors;
    session.Clock().SetErrorReporter([&](const std::exception& e) { tickErrors.Report(e); });
    session.Clock().startTimer();
    while (!interrupted && (passes < 0 || done < passes)) {
        switch (console.Wait()) {
        case TConsoleHost::Event::Tick: session.Clock().RunPendingTick(); break;
        case TConsoleHost::Event::Load:
            try {
                session.Ticks().LoadTimerFired();
            } catch (const std::exception& e) {
                std::cerr << "Exception: " << e.what() << '\n';
            }
            break;
        case TConsoleHost::Event::None: break;
        }
    }
    session.Clock().stopTimer(); // runs a tick the thread hands over meanwhile
    interrupts.Finished();
    tickErrors.WriteRepeats();
    fw::WriteFaultCounts(session.Desktop(), std::cerr);
    std::cerr << done << " passes over " << session.Desktop().Modules().size() << " modules, " << settings.Interval
              << " ms apart\n";
    // Where the show stands, for whoever drives the tool from a script.
    fw::TDocument& document = session.Document();
    const fw::TSceneManager& scenes = document.Scenes();
    int scene = scenes.CurrentScene();
    std::cerr << "program " << document.Programs().CurrentProgram() << " \"" << document.Programs().CurrentProgramName()
              << "\", scene "
              << (scene >= 0 && scene < static_cast<int>(scenes.Scenes().size())
                      ? std::to_string(scene) + " \"" + scenes.Scenes()[static_cast<size_t>(scene)].Name + "\""
                      : std::string("none"))
              << '\n';
    return console.failed ? 1 : 0;
}

int RunConvert(const std::string& in, const std::string& out) {
    TOpenedShow show(in, false);
    if (show.console.failed) return 1;
    bool xml = out.size() >= 4 && out.compare(out.size() - 4, 4, ".xml") == 0;
    if (xml)
        fw::SaveToXmlFile(show.session.Desktop(), out, fw::DesktopXmlRoot);
    else
        fw::SaveToFile(show.session.Desktop(), out);
    return show.console.failed ? 1 : 0;
}

// run FILE, then the options in any order.
int RunCommand(int argc, char** argv) {
    long passes = -1;
    bool userSettings = true;
    for (int i = 3; i < argc; ++i) {
        std::string option = argv[i];
        if (option == "--default-settings") {
            userSettings = false;
        } else if (option == "--passes" && i + 1 < argc) {
            std::optional<long> n = fw::ReadDecimal<long>(argv[++i]);
            if (!n || *n < 0) return Usage();
            passes = *n;
        } else {
            return Usage();
        }
    }
    return RunDesktop(argv[2], passes, userSettings);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    if (argc == 2 && (command == "--help" || command == "-h")) {
        WriteUsage(std::cout);
        return 0;
    }
    try {
        if (command == "catalog" && argc == 2) return RunCatalog();
        if (command == "convert" && argc == 4) return RunConvert(argv[2], argv[3]);
        if (command == "run" && argc >= 3) return RunCommand(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "flarewave-cli: " << e.what() << '\n';
        return 1;
    }
    return Usage();
}
