// What keeps the user's work: undo and redo of desktop edits, the modified mark, and the
// recovery copies of unsaved work.

#include "gui/app/formflarewave.h"

#include <cstdio>
#include <filesystem>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTimer>
#include <QUndoStack>

#include "engine/app/edits.h"
#include "engine/app/recovery.h"
#include "engine/core/settings.h"
#include "engine/module/module.h"
#include "gui/desktop/desktopview.h"
#include "gui/ui/formdetails.h"
#include "platform/files.h"
#include "platform/run_program.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// One step of the undo stack; the edit was made already when the step is pushed.
class TEditCommand final : public QUndoCommand {
public:
    TEditCommand(TformFlarewave& window, std::unique_ptr<fw::TDesktopEdit> edit, const char* what)
        : QUndoCommand(what), window_(window), edit_(std::move(edit)) {}

    void undo() override {
        window_.RunCommand([this] { edit_->Undo(); });
    }
    void redo() override {
        if (made_) {
            made_ = false;
            return;
        }
        window_.RunCommand([this] { edit_->Redo(); });
    }
    // Changes of one module's settings in a row are one step.
    int id() const override { return edit_->IsSettingsChange() ? 1 : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        return edit_->MergeSettings(*static_cast<const TEditCommand*>(other)->edit_);
    }

private:
    TformFlarewave& window_;
    std::unique_ptr<fw::TDesktopEdit> edit_;
    bool made_ = true;
};

// Beside the settings; a window without a settings store (tests) keeps no copies.
std::string RecoveryFolder(const fw::TFlarewaveSettings& settings) {
    std::string folder = settings.Folder();
#ifdef _WIN32
    if (folder.empty() && settings.FromStore())
        folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toLocal8Bit().toStdString();
#endif
    return folder;
}

} // namespace

void TformFlarewave::CreateHistory() {
    undo_->setUndoLimit(1000);
    connect(undo_, &QUndoStack::cleanChanged, this, [this](bool clean) { Document().SetDesktopModified(!clean); });
    Document().Replaced = [this] { DesktopReplaced(); };
    Document().MayDiscard = [this] { return MayDiscardChanges(); };

    // Scenes and module views change without telling: the mark follows within a second.
    modifiedTimer_ = new QTimer(this);
    connect(modifiedTimer_, &QTimer::timeout, this, [this] { CheckModified(); });
    modifiedTimer_->start(1000);

    std::string folder = RecoveryFolder(settings_);
    if (!folder.empty())
        recovery_ = std::make_unique<fw::TRecoveryWriter>(
            (std::filesystem::path(fw::RecoveryRoot(folder)) / std::to_string(fw::CurrentProcessId())).string());
    recoveryTimer_ = new QTimer(this);
    connect(recoveryTimer_, &QTimer::timeout, this, [this] { RecoveryPoint(); });
    if (settings_.RecoveryInterval > 0) recoveryTimer_->start(settings_.RecoveryInterval * 1000);
}

void TformFlarewave::PushEdit(std::unique_ptr<fw::TDesktopEdit> edit, const char* what) {
    undo_->push(new TEditCommand(*this, std::move(edit), what));
}

void TformFlarewave::RecordEdit(const char* what, const std::function<void()>& edit) {
    if (recording_) return edit(); // part of the edit under way
    recording_ = std::make_unique<fw::TDesktopEdit>(Document());
    RunCommand(edit);
    // A desktop replaced meanwhile (a module's load during a dialog) took the recording along.
    std::unique_ptr<fw::TDesktopEdit> recorded = std::move(recording_);
    if (recorded && recorded->Finish()) PushEdit(std::move(recorded), what);
}

void TformFlarewave::BeginPlacing(const char* what) {
    PlacedDropped();
    placing_ = std::make_unique<fw::TDesktopEdit>(Document());
    placingWhat_ = what;
}

void TformFlarewave::PlacedDropped() {
    std::unique_ptr<fw::TDesktopEdit> placed = std::move(placing_);
    if (placed && placed->Finish()) PushEdit(std::move(placed), placingWhat_);
}

void TformFlarewave::CommitDetailsSettings() {
    for (TformDetails* window : settingsWindows_) {
        fw::TModule* module = window->Module();
        if (!module) continue;
        std::string now = module->SaveSettings();
        auto served = std::find_if(servedSettings_.begin(), servedSettings_.end(),
                                   [&](const auto& entry) { return entry.first == window; });
        if (served == servedSettings_.end()) {
            servedSettings_.emplace_back(window, now);
            continue;
        }
        if (served->second == now) continue;
        std::string before = std::exchange(served->second, now);
        PushEdit(std::make_unique<fw::TDesktopEdit>(
                     fw::TDesktopEdit::SettingsChange(Document(), module->Id(), std::move(before), now)),
                 "Settings");
    }
}

void TformFlarewave::ForgetServed(TformDetails* window) {
    std::erase_if(servedSettings_, [window](const auto& entry) { return entry.first == window; });
}

void TformFlarewave::DesktopReplaced() {
    recording_.reset();
    placing_.reset();
    servedSettings_.clear();
    undo_->clear();
    if (!terminating_) RemoveRecoveryCopy();
}

void TformFlarewave::CheckModified() {
    CommitDetailsSettings();
    if (Document().Modified() != shownModified_) UpdateCaption();
}

void TformFlarewave::RecoveryPoint() {
    if (!recovery_ || !Document().Modified()) return;
    try {
        recovery_->Write(Document().ShowCopy(recovery_->Folder()), Document().CurrentFile(),
                         Document().Programs().CurrentProgram());
    } catch (const std::exception& error) {
        ShowException(error);
    }
}

void TformFlarewave::RemoveRecoveryCopy() {
    if (recovery_) recovery_->Remove();
}

bool TformFlarewave::OfferRecovery() {
    if (!recovery_) return false;
    for (const fw::TRecoveryCopy& copy : fw::FindRecoveryCopies(RecoveryFolder(settings_))) {
        if (unattended_) return false; // left for a start with someone to answer
        QString name = copy.Show.empty() ? QString("a new desktop") : "\"" + Local(fw::NameOf(copy.Show)) + "\"";
        QString when = QDateTime::fromSecsSinceEpoch(copy.SavedAt).toString("yyyy-MM-dd HH:mm:ss");
        QMessageBox box(QMessageBox::Question, "Confirmation",
                        "Flarewave did not end cleanly. A recovery copy of " + name + " from " + when +
                            " holds changes that were not saved.\r\nRestore it?",
                        QMessageBox::Yes | QMessageBox::No, this);
        box.setObjectName("recoveryQuestion");
        box.setDefaultButton(QMessageBox::Yes);
        int answer = box.exec();
        if (terminating_) return false; // the copy stays for the next start
        if (answer != QMessageBox::Yes) {
            fw::RemoveRecoveryFolder(copy.Folder);
            continue;
        }
        bool restored = false;
        RunCommand([&] {
            Document().RestoreCopy(copy.DesktopFile(), copy.Show, copy.CurrentProgram);
            restored = true;
        });
        if (restored) {
            RecoveryPoint(); // this run's own copy, before the old one goes
            recovery_->Flush();
            fw::RemoveRecoveryFolder(copy.Folder);
            return true;
        }
    }
    return false;
}

void TformFlarewave::Terminate() {
    if (closing_ || terminating_) return;
    terminating_ = true;
    desktop_->CancelGesture();
    CommitDetailsSettings();
    RecoveryPoint();
    if (recovery_) {
        std::string error = recovery_->Flush();
        if (!error.empty()) std::fprintf(stderr, "Flarewave: the recovery copy could not be written: %s\n", error.c_str());
    }
    // Every event loop ends, a message box's too; what runs in them unwinds before the program
    // ends (EndProgram), so nothing is taken down under an operation still under way. Not
    // quit(): it asks the windows first, and a modal box would keep its loop.
    QCoreApplication::exit(0);
}
