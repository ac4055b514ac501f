// The File menu: desktops with their programs, as text and as XML.

#include "gui/app/formflarewave.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

#include "engine/app/utils.h"
#include "platform/files.h"
#include "gui/ui/formdetails.h"

namespace {

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.c_str()); }

} // namespace

void TformFlarewave::CreateFileMenu() {
    QMenu* file = AddTopMenu("miFile", "&File");
    const QString xmlFilter = "XML Files (*.xml)";
    AddCommand(file, "&New", "miNew", [this] { NewDesktop(); }, QKeySequence(Qt::CTRL | Qt::Key_N));
    AddCommand(file, "&Open...", "miOpen", [this] { miOpenClick(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddCommand(file, "&Save", "miSave", [this] { SaveCurrentDesktop(); }, QKeySequence(Qt::CTRL | Qt::Key_S));
    AddCommand(file, "Save &As...", "miSaveAs", [this] { SaveDesktopAs(); });
    file->addSeparator();
    AddCommand(file, "Open from &XML...", "menuItemOpenFromXML", [this, xmlFilter] {
        QString file = QFileDialog::getOpenFileName(this, "Open from XML", lastFolder_, xmlFilter);
        if (!file.isEmpty()) OpenDesktopXml(file.toLocal8Bit().toStdString());
    })->setVisible(false);
    AddCommand(file, "Save to X&ML...", "menuItemSaveToXML", [this, xmlFilter] {
        QFileDialog dialog(this, "Save to XML", lastFolder_, xmlFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix("xml");
        if (dialog.exec() == QDialog::Accepted) SaveDesktopXml(dialog.selectedFiles().value(0).toLocal8Bit().toStdString());
    })->setVisible(false);
    file->addSeparator();
    AddCommand(file, "E&xit", "miExit", [this] { close(); });
}

void TformFlarewave::miOpenClick() {
    CloseModuleWindows();
    QString file = QFileDialog::getOpenFileName(this, "Open", lastFolder_, "Flarewave files (*.fwd)");
    if (file.isEmpty()) return;
    lastFolder_ = QFileInfo(file).absolutePath();
    OpenDesktop(file.toLocal8Bit().toStdString());
}

void TformFlarewave::NewDesktop() { Document().NewDesktop(); }

void TformFlarewave::UpdateCaption() {
    std::string file = Document().CurrentFile();
    setWindowTitle(file.empty() ? QString("Flarewave") : "Flarewave - " + Local(fw::NameOf(file)));
}

void TformFlarewave::OpenDesktop(const std::string& file) { Document().OpenDesktop(file); }

void TformFlarewave::SaveDesktop(const std::string& file) { Document().SaveDesktop(file); }

bool TformFlarewave::SaveCurrentDesktop() {
    std::string file = Document().CurrentFile();
    if (file.empty()) return SaveDesktopAs();
    SaveDesktop(file);
    return true;
}

bool TformFlarewave::SaveDesktopAs() {
    QFileDialog dialog(this, "Save As", lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_,
                       "Flarewave files (*.fwd)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("fwd");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    QString file = dialog.selectedFiles().front();
    lastFolder_ = QFileInfo(file).absolutePath();
    SaveDesktop(file.toLocal8Bit().toStdString());
    return true;
}

void TformFlarewave::OpenDesktopXml(const std::string& file) { Document().OpenDesktopXml(file); }

void TformFlarewave::SaveDesktopXml(const std::string& file) { Document().SaveDesktopXml(file); }
