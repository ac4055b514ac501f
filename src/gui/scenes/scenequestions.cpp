/*
 * Puts the engine's questions to the user in modal boxes, each call blocking until its box is
 * closed. Texts arrive in the local 8-bit encoding and are converted to QString; typed text is
 * converted back.
 */
#include "gui/scenes/scenequestions.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "gui/ui/appicon.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text); }

} // namespace

// The active window, so that a box asked from a manager window is not hidden behind it.
QWidget* TSceneQuestions::Parent() const {
    QWidget* active = QApplication::activeWindow();
    return active ? active : parent_;
}

// Enter answers Yes by default, while Escape or closing the box counts as No.
bool TSceneQuestions::AskYesNo(const std::string& caption, const std::string& text) {
    QMessageBox box(QMessageBox::Question, Local(caption), Local(text), QMessageBox::Yes | QMessageBox::No, Parent());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// Cancelling returns initial, so a caller cannot tell it from OK with the text left unchanged.
std::string TSceneQuestions::AskText(const std::string& caption, const std::string& prompt,
                                     const std::string& initial) {
    QInputDialog dialog(Parent());
    dialog.setWindowTitle(Local(caption));
    dialog.setLabelText(Local(prompt));
    dialog.setTextValue(Local(initial));
    if (dialog.exec() != QDialog::Accepted) return initial;
    return dialog.textValue().toLocal8Bit().toStdString();
}

void TSceneQuestions::ShowMessage(const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, Local(text), QMessageBox::Ok, Parent());
    box.exec();
}
