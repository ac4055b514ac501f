/*
 * Puts one module on the clipboard in three forms at once and reads either module format back as
 * bytes. Put and Get both take their names from MimeType, so what one writes the other finds.
 */
#include "gui/desktop/clipboardport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

const char* TClipboardPort::MimeType(fw::TClipboardFormat format) {
#ifdef _WIN32
    // Registered formats by their own names, so other programs of the same family find them.
    return format == fw::TClipboardFormat::Module ? "application/x-qt-windows-mime;value=\"Flarewave Module\""
                                                  : "application/x-qt-windows-mime;value=\"XML Flarewave Module\"";
#else
    return format == fw::TClipboardFormat::Module ? "application/x-flarewave-module"
                                                  : "application/x-flarewave-xml-module";
#endif
}

bool TClipboardPort::Put(const fw::TClipboardTexts& texts) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return false;
    // One object carries all three forms because setMimeData replaces the whole clipboard content;
    // the clipboard then owns it, so it is not deleted here.
    auto* data = new QMimeData;
    data->setData(MimeType(fw::TClipboardFormat::XmlModule), QByteArray::fromStdString(texts.XmlModule));
    data->setData(MimeType(fw::TClipboardFormat::Module), QByteArray::fromStdString(texts.Module));
    data->setText(QString::fromUtf8(texts.Text.c_str()));
    clipboard->setMimeData(data);
    return true;
}

std::string TClipboardPort::Get(fw::TClipboardFormat format) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // An empty result means no clipboard, no content or no data in this format; the caller cannot
    // tell which.
    if (!data) return std::string();
    return data->data(MimeType(format)).toStdString();
}
