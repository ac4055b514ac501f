/*
 * Carries out the document's commands on the session's desktop and its programs, and keeps the
 * file names, the incomplete mark and the modified flags in step. Opening first empties everything
 * through NewDesktop and CloseDesktop, then reads the desktop and after it the programs. Saving
 * gathers the bytes of the show in memory and writes them as one set under a journal. currentFile_
 * is where saves go; sourceFile_ still tells the origin when currentFile_ has been emptied.
 */
#include "engine/app/document.h"

#include <cstdio>
#include <filesystem>

#include "engine/core/errors.h"
#include "engine/app/session.h"
#include "engine/desktop/text_format.h"
#include "engine/desktop/xml_format.h"
#include "engine/scenes/program_files.h"
#include "platform/files.h"

namespace fw {
// For "/shows/club.fwd" this gives "/shows/.club.fwd.journal": the same folder, with a dot in
// front.
std::string SaveJournalOf(const std::string& desktopFile) {
    std::filesystem::path path(desktopFile);
    std::string name = "."; // appended piece by piece: GCC 12 warns falsely at -O3 on "." + name
    name += path.filename().string();
    name += ".journal";
    return (path.parent_path() / name).string();
}

bool SettleShow(const std::string& desktopFile) {
    return SettleFileSet(SaveJournalOf(desktopFile), std::filesystem::path(desktopFile).stem().string());
}

TDocument::TDocument(TSession& session) : session_(session), programs_(session.Desktop()) {
    programs_.SetHost(this);
}

// Locals go in reverse order, so painting resumes before the clock is released, also when work
// throws. Brackets nest (OpenDesktop, NewDesktop and CloseDesktop each open one), so stopping and
// suspending must bear being repeated.
template <typename Fn> void TDocument::Bracketed(Fn&& work) {
    TStoppedClock stop(session_.Host().Clock);
    TDesktop& desktop = session_.Desktop();
    desktop.SuspendPaint();
    struct Resume {
        TDesktop& desktop;
        ~Resume() { desktop.ResumePaint(); }
    } resume{desktop};
    work();
}

void TDocument::Notify() {
    if (FileChanged) FileChanged();
}

// Makes both names equal and drops the incomplete mark, so MarkIncomplete has to come after this
// call, not before it.
void TDocument::SetCurrentFile(const std::string& file) {
    currentFile_ = file;
    sourceFile_ = file;
    incomplete_.clear();
    Notify();
}

void TDocument::SetDesktopModified(bool modified) {
    if (modified == desktopModified_) return;
    desktopModified_ = modified;
    Notify();
}

std::string TDocument::ShowName() const { return sourceFile_.empty() ? "" : NameOf(sourceFile_); }

void TDocument::CloseDesktop() {
    Bracketed([&] {
        programs_.CloseDesktop();
        session_.Desktop().Clear();
        restored_ = false;
        desktopModified_ = false;
        if (Replaced) Replaced();
        SetCurrentFile("");
    });
}

void TDocument::NewDesktop() {
    Bracketed([&] {
        CloseDesktop();
        programs_.NewDesktop();
        Notify();
    });
}

void TDocument::MarkIncomplete(const std::string& file, const std::string& reason) {
    // Saves go elsewhere: the file that could not be read whole stays as it is.
    currentFile_.clear();
    sourceFile_ = file;
    incomplete_ = reason;
    Notify();
    size_t modules = session_.Desktop().Modules().size();
    session_.Host().Tell("Error",
         "The desktop \"" + NameOf(file) + "\" was not read whole: " + reason + "\r\n" + "Read: " +
             std::to_string(modules) + (modules == 1 ? " module" : " modules") +
             " and the links read before the error.\r\n"
             "Not read: the rest of the file, and the programs and scenes of the show.\r\n"
             "The file is left as it is: Save asks for a new name.");
}

void TDocument::OpenDesktop(const std::string& file) {
    Bracketed([&] {
        NewDesktop();
        // Before any reading, so that the load sees the files of a finished save.
        SettleShow(file);
        SetCurrentFile(file);
        bool whole = false;
        try {
            whole = LoadFromFile(session_.Desktop(), file);
        } catch (const std::exception& error) {
            MarkIncomplete(file, error.what());
            throw;
        }
        // Marked like a load that threw, but the call returns normally: the caller learns of it
        // from the Error message and Incomplete().
        if (!whole) return MarkIncomplete(file, "the file is corrupt.");
        std::vector<std::string> missing = programs_.LoadProgramList(file);
        if (!missing.empty()) {
            std::string text = "The program index names program files that are missing:\r\n";
            for (const std::string& path : missing) text += NameOf(path) + "\r\n";
            session_.Host().Tell("Warning", text + "Those programs were left out; the rest of the show is open.");
        }
        Notify();
    });
}

void TDocument::OpenDesktopXml(const std::string& file) {
    Bracketed([&] {
        NewDesktop();
        LoadFromXmlFile(session_.Desktop(), file, DesktopXmlRoot);
        Notify();
    });
}

void TDocument::OpenAny(const std::string& file) {
    if (IsDesktopXmlFile(file))
        OpenDesktopXml(file);
    else
        OpenDesktop(file);
}

void TDocument::SaveDesktop(const std::string& file) {
    // Compared as paths, not as strings: "a//b.fwd" and "a/b.fwd" count as the same file.
    if (!incomplete_.empty() && std::filesystem::path(file) == std::filesystem::path(sourceFile_))
        throw Exception("The desktop \"" + NameOf(file) + "\" was not read whole; it is not saved over. Choose another name.");
    SettleShow(file);
    // An empty first name means the show stays under its name; otherwise it names the show whose
    // program files are copied.
    std::vector<TFileBytes> files = programs_.ShowFiles(currentFile_ == file ? "" : currentFile_, file);
    std::vector<std::string> warnings;
    files.push_back({file, DesktopToText(session_.Desktop(), &warnings)});
    // Everything is bytes in memory by now, and the flags below are cleared only once the set is
    // written, so a throw up to here leaves them as they were.
    WriteFileSet(SaveJournalOf(file), files);
    programs_.Saved();
    restored_ = false;
    desktopModified_ = false;
    SetCurrentFile(file);
    for (const std::string& warning : warnings) session_.Host().Tell("Warning", warning);
}

// An export: the current file and the modified flags stay as they are.
void TDocument::SaveDesktopXml(const std::string& file) {
    Bracketed([&] { SaveToXmlFile(session_.Desktop(), file, DesktopXmlRoot); });
}

void TDocument::DeleteModule(TModule& module) {
    Bracketed([&] {
        // Purged first, while the module still exists: the reference is dead after DestroyModule.
        if (module.TakesPartInScenes()) programs_.PurgeModuleFromPrograms(module);
        session_.Desktop().DestroyModule(module);
    });
}

std::vector<TFileBytes> TDocument::ShowCopy(const std::string& folder) const {
    const std::string copy = (std::filesystem::path(folder) / "desktop.fwd").string();
    std::vector<TFileBytes> files = programs_.ShowFiles(currentFile_, copy);
    files.push_back({copy, DesktopToText(session_.Desktop())});
    return files;
}

// The order matters. OpenDesktop clears restored_ and makes the copy the current file, so the flag
// and the real name go in after it, and the program is activated while the current file is still
// the copy. SetCurrentFile notifies before restored_ is set, hence the second Notify.
void TDocument::RestoreCopy(const std::string& copyFile, const std::string& file, int currentProgram) {
    Bracketed([&] {
        OpenDesktop(copyFile);
        if (currentProgram > 0) programs_.ActivateProgram(currentProgram);
        SetCurrentFile(file);
        restored_ = true;
        Notify();
    });
}

} // namespace fw
