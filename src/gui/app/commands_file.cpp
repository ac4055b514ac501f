// The File menu: desktops with their programs, as text and as XML; the question before unsaved
// work is discarded, and saves that fail said where the user looks.

#include "gui/app/formflarewave.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QUndoStack>

#include "platform/files.h"
#include "gui/desktop/desktopview.h"
#include "gui/ui/formdetails.h"

namespace {

// Runs the File menu's commands: it asks about unsaved work, lets the user pick a file and passes
// its name to the document. New and both ways of opening first go through MayDiscardChanges, whose
// Save answer takes the same route as the Save command. SaveCurrentDesktop falls back to
// SaveDesktopAs when there is no file yet, and both end in SaveDesktop, where failures are shown
// and the clean state is set. File names cross between Qt and the engine in the local 8-bit
// encoding, in both directions.
QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

} // namespace

void TformFlarewave::CreateFileMenu() {
    QMenu* file = AddTopMenu("miFile", "&File");
    const QString xmlFilter = "XML Files (*.xml)";
    AddCommand(file, "&New", "miNew", [this] { miNewClick(); }, QKeySequence(Qt::CTRL | Qt::Key_N));
    AddCommand(file, "&Open...", "miOpen", [this] { miOpenClick(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddCommand(file, "&Save", "miSave", [this] { SaveCurrentDesktop(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
    AddCommand(file, "Save &As...", "miSaveAs", [this] { SaveDesktopAs(); });
    file->addSeparator();
    AddCommand(file, "Open from &XML...", "menuItemOpenFromXML", [this, xmlFilter] {
        // The question comes before the module windows are closed, so answering Cancel leaves them
        // open.
        if (!MayDiscardChanges()) return;
        CloseModuleWindows();
        QString file = QFileDialog::getOpenFileName(this, "Open from XML", lastFolder_, xmlFilter);
        if (!file.isEmpty()) OpenDesktopXml(file.toLocal8Bit().toStdString());
    })->setVisible(false);
    AddCommand(file, "Save to X&ML...", "menuItemSaveToXML", [this, xmlFilter] {
        CloseModuleWindows();
        QFileDialog dialog(this, "Save to XML", lastFolder_, xmlFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("xml");
        if (dialog.exec() == QDialog::Accepted) SaveDesktopXml(dialog.selectedFiles().value(0).toLocal8Bit().toStdString());
    })->setVisible(false);
    file->addSeparator();
    AddCommand(file, "E&xit", "miExit", [this] { close(); });
}

// True means the caller may replace the current work: nothing was modified, the user gave it up,
// or it was saved. False means the caller must stop and leave everything as it is.
bool TformFlarewave::MayDiscardChanges() {
    if (terminating_) return true; // the recovery copy keeps the work
    // Committed before Modified() is read, so that a setting changed in the details window can
    // count as unsaved work.
    CommitDetailsSettings();
    if (!Document().Modified()) return true;
    std::string name = Document().ShowName();
    QMessageBox box(QMessageBox::Question, "Confirmation",
                    "Save changes to " + (name.empty() ? QString("Untitled") : Local(name)) + "?", QMessageBox::NoButton,
                    this);
    QPushButton* save = box.addButton("&Save", QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton("Do&n't Save", QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton("Cancel", QMessageBox::RejectRole);
    save->setObjectName("buttonSave");
    discard->setObjectName("buttonDontSave");
    cancel->setObjectName("buttonCancel");
    box.setDefaultButton(save);
    // Escape and closing the box count as Cancel, so neither can discard work.
    box.setEscapeButton(cancel);
    box.exec();
    // A terminate request can arrive while the question is open and end its loop without an
    // answer. The caller then must not go on to open or clear anything.
    if (terminating_) return false;
    if (box.clickedButton() == discard) return true;
    if (box.clickedButton() != save) return false;
    // A failed save or a cancelled Save As also returns false, so the work is not discarded on the
    // strength of the Save button alone.
    return SaveCurrentDesktop();
}

void TformFlarewave::miNewClick() {
    if (MayDiscardChanges()) NewDesktop();
}

void TformFlarewave::miOpenClick() {
    if (!MayDiscardChanges()) return;
    CloseModuleWindows();
    QString file = QFileDialog::getOpenFileName(this, "Open", lastFolder_, "Flarewave files (*.fwd)");
    if (file.isEmpty()) return;
    // The folder is remembered before the file is opened, so the next dialog starts there even if
    // opening fails.
    lastFolder_ = QFileInfo(file).absolutePath();
    OpenDesktop(file.toLocal8Bit().toStdString());
}

void TformFlarewave::NewDesktop() { Document().NewDesktop(); }

void TformFlarewave::UpdateCaption() {
    std::string name = Document().ShowName();
    // A modified, incomplete show named "tour" ends up as "Flarewave - tour (incomplete)*";
    // without a name the caption is just "Flarewave", plus any marks.
    QString caption = name.empty() ? QString("Flarewave") : "Flarewave - " + Local(name);
    if (!Document().Incomplete().empty()) caption += " (incomplete)";
    // Unsaved work is marked as desktop programs mark it: a star after the name.
    shownModified_ = Document().Modified();
    setWindowTitle(shownModified_ ? caption + "*" : caption);
}

void TformFlarewave::OpenDesktop(const std::string& file) { Document().OpenDesktop(file); }

bool TformFlarewave::SaveDesktop(const std::string& file) {
    CloseModuleWindows();
    try {
        Document().SaveDesktop(file);
    } catch (const std::exception& error) {
        QMessageBox::critical(this, "Error", "The show was not saved.\r\n" + Local(error.what()));
        return false;
    }
    // Reached only when the save did not throw. After a failure the undo stack keeps its unsaved
    // state and the recovery copy stays on disk.
    undo_->setClean();
    RemoveRecoveryCopy();
    return true;
}

bool TformFlarewave::SaveCurrentDesktop() {
    CloseModuleWindows();
    std::string file = Document().CurrentFile();
    if (file.empty()) return SaveDesktopAs();
    return SaveDesktop(file);
}

bool TformFlarewave::SaveDesktopAs() {
    CloseModuleWindows();
    // The dialog starts in the last used folder, or the working directory if there is none. A
    // named show is appended, so "/shows" and "tour" propose "/shows/tour".
    QString start = lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_;
    if (!Document().ShowName().empty()) start += "/" + Local(Document().ShowName());
    QFileDialog dialog(this, "Save As", start, "Flarewave files (*.fwd)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this suffix when the typed name has none.
    dialog.setDefaultSuffix("fwd");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QString file = dialog.selectedFiles().front();
    lastFolder_ = QFileInfo(file).absolutePath();
    return SaveDesktop(file.toLocal8Bit().toStdString());
}

void TformFlarewave::OpenDesktopXml(const std::string& file) { Document().OpenDesktopXml(file); }

void TformFlarewave::SaveDesktopXml(const std::string& file) { Document().SaveDesktopXml(file); }
