/*
 * Turns a crash note into a yes-or-no question and returns the answer; it changes nothing itself.
 */
#include "gui/app/crashnote.h"

#include <QMessageBox>

#include "engine/module/watchdog.h"
#include "platform/files.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

// The component and the show are mentioned only if the note has them; the show is shortened
// through NameOf.
QString CrashText(const fw::TCrashNote& note) {
    QString module = "\"" + Local(note.FileName) + "\"";
    if (!note.Component.empty()) module += " inside the component \"" + Local(note.Component) + "\"";
    QString show = note.Show.empty() ? QString() : " of \"" + Local(fw::NameOf(note.Show)) + "\"";
    return "Flarewave ended on a crash (signal " + QString::number(note.Signal) + ") while the module " + module +
           show + " was in its " + Local(note.Call) + " call.\r\nOpen the show without that module (id " +
           Local(note.ModuleId) + ")?";
}

} // namespace

bool OfferCrashNote(QWidget* parent, const fw::TCrashNote& note) {
    QMessageBox box(QMessageBox::Question, "Confirmation", CrashText(note), QMessageBox::Yes | QMessageBox::No,
                    parent);
    box.setObjectName("crashNoteQuestion");
    // Enter therefore leaves the module out, while dismissing the box counts as No and opens the
    // show with it.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
