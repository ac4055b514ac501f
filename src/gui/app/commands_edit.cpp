// The Edit menu and the module context menu: they change the desktop, so Lock stops them.

#include "gui/app/formflarewave.h"

#include <QColorDialog>
#include <QMenu>
#include <QMessageBox>

#include "engine/app/session.h"
#include "engine/app/settings.h"
#include "engine/desktop/clipboard.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/desktop/clipboardport.h"
#include "gui/desktop/desktopview.h"
#include "gui/ui/formpastearray.h"

void TformFlarewave::CreateEditMenu() {
    QMenu* edit = miEdit_ = AddTopMenu("miEdit", "&Edit");
    auto add = [&](const char* caption, const char* name, QKeySequence key, std::function<void()> command) {
        QAction* item = edit->addAction(caption, key, this, [this, command] { RunCommand(command); });
        item->setObjectName(name);
        return item;
    };
    add("Cu&t", "miCut", QKeySequence(Qt::CTRL | Qt::Key_X), [this] { miCutClick(); });
    add("&Copy", "miCopy", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { miCopyClick(); });
    add("&Paste", "miPaste", QKeySequence(Qt::CTRL | Qt::Key_V), [this] { miPasteClick(); });
    add("Paste &array", "miPasteArray", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), [this] { miPasteArrayClick(); });
    QAction* del = edit->addAction("&Delete", QKeySequence(Qt::Key_Delete), this,
                                   [this] { RunCommand([this] { miDeleteClick(); }); });
    del->setObjectName("miDelete");
    edit->addSeparator();
    QAction* front = edit->addAction("Bring to &front", this, [this] {
        RunCommand([this] { EngineDesktop().BringSelectionToFront(); });
    });
    front->setObjectName("miBringToFront");
    QAction* back = edit->addAction("Send to &back", this, [this] {
        RunCommand([this] { EngineDesktop().SendSelectionToBack(); });
    });
    back->setObjectName("miSendToBack");
    AddLayerMenu(edit, "menuItemSetLayer", editLayerItems_);
    for (QAction* item : editLayerItems_) item->setCheckable(false);
    edit->addSeparator();
    QAction* all = edit->addAction("Se&lect All", QKeySequence(Qt::CTRL | Qt::Key_A), this,
                                   [this] { RunCommand([this] { miSelectAllClick(); }); });
    all->setObjectName("miSelectAll");
}

QMenu* TformFlarewave::AddLayerMenu(QMenu* parent, const char* namePrefix, std::vector<QAction*>& items) {
    QMenu* layers = parent->addMenu("Set Layer");
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer) {
        QString caption = layer == 0 ? "&0 (default)" : QString("&%1").arg(layer);
        QAction* item = layers->addAction(caption, this, [this, layer] {
            RunCommand([this, layer] { SetSelectionLayer(layer); });
        });
        item->setObjectName(QString("%1%2").arg(namePrefix).arg(layer));
        item->setCheckable(true);
        items.push_back(item);
    }
    return layers;
}

void TformFlarewave::CreateContextMenu() {
    pmContext_ = new QMenu(this);
    pmContext_->setObjectName("pmContext");
    miContextExclude_ = pmContext_->addAction("&Exclude Module From Fade Time");
    miContextExclude_->setObjectName("miContextExcludeModuleFromFadeTime");
    miContextExclude_->setCheckable(true);
    connect(miContextExclude_, &QAction::triggered, this, [this](bool checked) {
        if (fw::TModule* m = EngineDesktop().ContextModule) m->ExcludeFromFadeTime = checked;
    });
    miContextApplyToAll_ = pmContext_->addAction("Apply to &All Scenes in Current Program");
    miContextApplyToAll_->setObjectName("miContextApplytoAllScenesinCurrentProgram");
    connect(miContextApplyToAll_, &QAction::triggered, this, [this] {
        RunCommand([this] {
            if (fw::TModule* m = EngineDesktop().ContextModule) Document().Scenes().ApplyModuleToAllScenes(*m);
        });
    });
    QAction* color = pmContext_->addAction("Set &Module Color", this, [this] {
        RunCommand([this] { miContextSetModuleColorClick(); });
    });
    color->setObjectName("miContextSetModuleColor");
    pmContext_->addSeparator();
    QAction* cut = pmContext_->addAction("Cu&t", this, [this] { RunCommand([this] { miCutClick(); }); });
    cut->setObjectName("miContextCut");
    QAction* copy = pmContext_->addAction("&Copy", this, [this] { RunCommand([this] { miCopyClick(); }); });
    copy->setObjectName("miContextCopy");
    QAction* del = pmContext_->addAction("&Delete", this, [this] { RunCommand([this] { miDeleteClick(); }); });
    del->setObjectName("miContextDelete");
    pmContext_->addSeparator();
    QAction* front = pmContext_->addAction("Bring to &front", this, [this] {
        RunCommand([this] { EngineDesktop().BringSelectionToFront(); });
    });
    front->setObjectName("miContextBringToFront");
    QAction* back = pmContext_->addAction("Send to &back", this, [this] {
        RunCommand([this] { EngineDesktop().SendSelectionToBack(); });
    });
    back->setObjectName("miContextSendToBack");
    AddLayerMenu(pmContext_, "menuItemContextSetLayer", contextLayerItems_);
}

bool TformFlarewave::Confirm(std::initializer_list<const char*> lines) {
    QStringList text;
    for (const char* line : lines) text << line;
    return QMessageBox::question(this, "Confirmation", text.join("\r\n")) == QMessageBox::Yes;
}

void TformFlarewave::miCutClick() {
    if (settings_.Lock || EngineDesktop().Selection().empty()) return;
    if (!Confirm({"Although the modules and connections could be recovered ",
                  "using the clipboard, this may delete the scene data.", "All programs will also be saved.",
                  "Are you sure?"}))
        return;
    fw::CutSelection(EngineDesktop(), *clipboard_, [this](fw::TModule& m) { DeleteModule(m); });
}

void TformFlarewave::miCopyClick() {
    if (!settings_.Lock) fw::CopySelection(EngineDesktop(), *clipboard_);
}

void TformFlarewave::DragPastedModules() {
    fw::TDesktop& desktop = EngineDesktop();
    if (desktop.Selection().empty()) return;
    // The pasted group follows the mouse, hidden, until the user drops it.
    desktop.SetSelectionVisible(false);
    desktop_->BeginModuleDrag(*desktop.Selection().front(), QPoint(0, 0));
}

void TformFlarewave::miPasteClick() {
    if (settings_.Lock) return;
    desktop_->DropPlaced(); // a group pasted before lands first
    EngineDesktop().SelectAll(false);
    fw::PasteFromClipboard(EngineDesktop(), *clipboard_, 0, 0);
    DragPastedModules();
}

void TformFlarewave::miPasteArrayClick() {
    if (settings_.Lock) return;
    desktop_->DropPlaced();
    int result = formPasteArray_->exec();
    if (result == TformPasteArray::Cancel) return;
    fw::PasteArray(EngineDesktop(), *clipboard_, formPasteArray_->Count(), formPasteArray_->Distance(),
                   result == TformPasteArray::Horizontal ? fw::TPasteDirection::Horizontal
                                                        : fw::TPasteDirection::Vertical);
    DragPastedModules();
}

void TformFlarewave::DeleteModule(fw::TModule& module) { Document().DeleteModule(module); }

void TformFlarewave::miDeleteClick() {
    if (settings_.Lock || EngineDesktop().Selection().empty()) return;
    auto answer = QMessageBox::question(this, "Confirmation",
                                        "This will permanently delete all selected modules.\r\n"
                                        "All programs will also be saved.\r\n"
                                        "Are you sure?");
    if (answer != QMessageBox::Yes) return;
    EngineDesktop().DeleteSelection([this](fw::TModule& m) { DeleteModule(m); });
}

void TformFlarewave::miSelectAllClick() {
    if (!settings_.Lock) EngineDesktop().SelectAll(true);
}

void TformFlarewave::SetSelectionLayer(int layer) {
    if (!settings_.Lock) EngineDesktop().SetSelectionLayer(layer);
}

void TformFlarewave::miContextSetModuleColorClick() {
    QColorDialog dialog(this);
    fw::TColor start = EngineDesktop().SelectionColor();
    QColor face = palette().color(QPalette::Button);
    dialog.setCustomColor(0, face);
    dialog.setCurrentColor(start == fw::clBtnFace ? face : QColor(fw::RedOf(start), fw::GreenOf(start), fw::BlueOf(start)));
    if (dialog.exec() != QDialog::Accepted) return;
    QColor chosen = dialog.selectedColor();
    EngineDesktop().SetSelectionColor(fw::Rgb(chosen.red(), chosen.green(), chosen.blue()));
}

void TformFlarewave::OpenContextMenu(fw::TModule& module, const QPoint& globalPos) {
    if (settings_.Lock) return;
    bool scenes = module.TakesPartInScenes();
    miContextExclude_->setVisible(scenes);
    miContextApplyToAll_->setVisible(scenes);
    miContextExclude_->setChecked(module.ExcludeFromFadeTime);
    for (QAction* item : contextLayerItems_) item->setChecked(false);
    for (fw::TModule* selected : EngineDesktop().Selection())
        contextLayerItems_[static_cast<size_t>(selected->Layer())]->setChecked(true);
    pmContext_->popup(globalPos);
}
