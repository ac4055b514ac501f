// The Edit menu and the module context menu: they change the desktop, so Lock stops them.

#include "gui/app/formflarewave.h"

#include <QColorDialog>
#include <QMenu>
#include <QMessageBox>
#include <QUndoStack>

#include "engine/app/edits.h"
#include "engine/app/session.h"
#include "engine/core/settings.h"
#include "engine/desktop/clipboard.h"
#include "engine/desktop/desktop.h"
#include "engine/module/module.h"
#include "gui/desktop/clipboardport.h"
#include "gui/desktop/desktopview.h"
#include "gui/ui/formpastearray.h"

// Builds the Edit menu and the module context menu and carries out their commands on the engine
// desktop. The commands that both menus share test Locked() themselves, then pass a step name and
// the change as a function to RecordEdit. Pasting calls BeginPlacing instead and hands the new
// modules to a mouse drag. Cut and Delete both remove modules through DeleteModule, so a running
// recording hears of a module before the document drops it. OpenContextMenu brings the context
// menu's items up to date just before showing it.
void TformFlarewave::CreateEditMenu() {
    QMenu* edit = miEdit_ = AddTopMenu("miEdit", "&Edit");
    miUndo_ = AddCommand(edit, "&Undo", "miUndo", [this] { miUndoClick(); }, QKeySequence(Qt::CTRL | Qt::Key_Z));
    miRedo_ = AddCommand(edit, "&Redo", "miRedo", [this] { miRedoClick(); }, QKeySequence(Qt::CTRL | Qt::Key_Y));
    // setShortcuts replaces the key given to AddCommand, so Ctrl+Y has to be listed again beside
    // Ctrl+Shift+Z.
    miRedo_->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    // The stack signals only changes of canUndo and canRedo, so the items must start disabled by
    // hand. undo_ has to exist before this menu is built.
    miUndo_->setEnabled(false);
    miRedo_->setEnabled(false);
    connect(undo_, &QUndoStack::canUndoChanged, miUndo_, &QAction::setEnabled);
    connect(undo_, &QUndoStack::canRedoChanged, miRedo_, &QAction::setEnabled);
    edit->addSeparator();
    AddCommand(edit, "Cu&t", "miCut", [this] { miCutClick(); }, QKeySequence(Qt::CTRL | Qt::Key_X));
    AddCommand(edit, "&Copy", "miCopy", [this] { miCopyClick(); }, QKeySequence(Qt::CTRL | Qt::Key_C));
    AddCommand(edit, "&Paste", "miPaste", [this] { miPasteClick(); }, QKeySequence(Qt::CTRL | Qt::Key_V));
    AddCommand(edit, "Paste &array", "miPasteArray", [this] { miPasteArrayClick(); },
               QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V));
    AddCommand(edit, "&Delete", "miDelete", [this] { miDeleteClick(); }, QKeySequence(Qt::Key_Delete));
    edit->addSeparator();
    AddCommand(edit, "Bring to &front", "miBringToFront", [this] { BringToFront(); });
    AddCommand(edit, "Send to &back", "miSendToBack", [this] { SendToBack(); });
    AddLayerMenu(edit, "menuItemSetLayer", editLayerItems_);
    // These items act on the selection without showing its layer, so they carry no check mark. The
    // context menu's layer items keep theirs, which OpenContextMenu sets.
    for (QAction* item : editLayerItems_) item->setCheckable(false);
    edit->addSeparator();
    AddCommand(edit, "Se&lect All", "miSelectAll", [this] { miSelectAllClick(); }, QKeySequence(Qt::CTRL | Qt::Key_A));
}

// Appends one item per layer to items in ascending order, so an item's index is its layer number.
// OpenContextMenu relies on that when it looks items up by layer; items must therefore be empty on
// entry.
QMenu* TformFlarewave::AddLayerMenu(QMenu* parent, const char* namePrefix, std::vector<QAction*>& items) {
    QMenu* layers = parent->addMenu("Set Layer");
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer) {
        // For layer 3 this gives the caption "&3" and, with the prefix "menuItemSetLayer", the
        // name "menuItemSetLayer3". Both byte arrays are named locals because the pointers from
        // constData() must stay valid during the AddToggle call.
        const QByteArray caption = (layer == 0 ? QString("&0 (default)") : QString("&%1").arg(layer)).toLatin1();
        const QByteArray name = QString("%1%2").arg(namePrefix).arg(layer).toLatin1();
        items.push_back(AddToggle(layers, caption.constData(), name.constData(), [this, layer] { SetSelectionLayer(layer); }));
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
        // ContextModule is read when the item is clicked, not when the menu is built, and may be
        // null. The pointer is copied into the edit, so the edit does not depend on ContextModule
        // afterwards.
        if (fw::TModule* m = EngineDesktop().ContextModule)
            RecordEdit("Exclude From Fade Time", [m, checked] { m->ExcludeFromFadeTime = checked; });
    });
    miContextApplyToAll_ = pmContext_->addAction("Apply to &All Scenes in Current Program");
    miContextApplyToAll_->setObjectName("miContextApplytoAllScenesinCurrentProgram");
    connect(miContextApplyToAll_, &QAction::triggered, this, [this] {
        RunCommand([this] {
            if (fw::TModule* m = EngineDesktop().ContextModule) Document().Scenes().ApplyModuleToAllScenes(*m);
        });
    });
    AddCommand(pmContext_, "Set &Module Color", "miContextSetModuleColor", [this] { miContextSetModuleColorClick(); });
    // Only on a module with a fault mark: forgets its faults, and a stopped module runs again.
    AddCommand(pmContext_, "&Run Module Again", "miContextRunModuleAgain", [this] {
        if (fw::TModule* m = EngineDesktop().ContextModule) m->RunAgain();
    });
    pmContext_->addSeparator();
    // No keys are given here: the Edit menu's items already own them, and Qt treats one key on two
    // active actions as ambiguous and triggers neither.
    AddCommand(pmContext_, "Cu&t", "miContextCut", [this] { miCutClick(); });
    AddCommand(pmContext_, "&Copy", "miContextCopy", [this] { miCopyClick(); });
    AddCommand(pmContext_, "&Delete", "miContextDelete", [this] { miDeleteClick(); });
    pmContext_->addSeparator();
    AddCommand(pmContext_, "Bring to &front", "miContextBringToFront", [this] { BringToFront(); });
    AddCommand(pmContext_, "Send to &back", "miContextSendToBack", [this] { SendToBack(); });
    AddLayerMenu(pmContext_, "menuItemContextSetLayer", contextLayerItems_);
}

// Joins the lines into one message and returns true only for Yes; No or closing the box returns
// false, so callers can simply give up.
bool TformFlarewave::Confirm(std::initializer_list<const char*> lines) {
    QStringList text;
    for (const char* line : lines) text << line;
    return QMessageBox::question(this, "Confirmation", text.join("\r\n")) == QMessageBox::Yes;
}

void TformFlarewave::miUndoClick() {
    if (Locked()) return;
    // The order matters: a mouse gesture in progress is cancelled and the details settings are
    // committed before the undo stack moves, so the step is not taken in the middle of another
    // change. Redo keeps the same order.
    desktop_->CancelGesture();
    CommitDetailsSettings();
    undo_->undo();
}

void TformFlarewave::miRedoClick() {
    if (Locked()) return;
    desktop_->CancelGesture();
    CommitDetailsSettings();
    undo_->redo();
}

void TformFlarewave::BringToFront() {
    if (!Locked()) RecordEdit("Bring to Front", [this] { EngineDesktop().BringSelectionToFront(); });
}

void TformFlarewave::SendToBack() {
    if (!Locked()) RecordEdit("Send to Back", [this] { EngineDesktop().SendSelectionToBack(); });
}

void TformFlarewave::miCutClick() {
    // The empty selection is caught before the question, so the user is not asked to confirm a cut
    // that would do nothing.
    if (Locked() || EngineDesktop().Selection().empty()) return;
    if (!Confirm({"Although the modules and connections could be recovered ",
                  "using the clipboard, this may delete the scene data.", "All programs will also be saved.",
                  "Are you sure?"}))
        return;
    RecordEdit("Cut", [this] {
        // CutSelection gets DeleteModule as its way to remove a module, so cut modules take the
        // same path as deleted ones.
        fw::CutSelection(EngineDesktop(), *clipboard_, [this](fw::TModule& m) { DeleteModule(m); });
    });
}

void TformFlarewave::miCopyClick() {
    if (!Locked()) fw::CopySelection(EngineDesktop(), *clipboard_);
}

// Expects the paste to have left the new modules selected. With nothing selected it returns early,
// which also protects the front() call below, undefined on an empty list.
void TformFlarewave::DragPastedModules() {
    fw::TDesktop& desktop = EngineDesktop();
    if (desktop.Selection().empty()) return;
    // The pasted group follows the mouse, hidden, until the user drops it.
    desktop.SetSelectionVisible(false);
    // The first selected module leads the drag, held at offset (0, 0).
    desktop_->BeginModuleDrag(*desktop.Selection().front(), QPoint(0, 0));
}

void TformFlarewave::miPasteClick() {
    if (Locked()) return;
    desktop_->DropPlaced(); // a group pasted before lands first
    // The old selection is cleared before pasting so that DragPastedModules does not pick up
    // modules that were selected earlier.
    EngineDesktop().SelectAll(false);
    // Placing begins before the modules are created, so their creation falls inside the step named
    // "Paste".
    BeginPlacing("Paste");
    fw::PasteFromClipboard(EngineDesktop(), *clipboard_, 0, 0);
    DragPastedModules();
}

void TformFlarewave::miPasteArrayClick() {
    if (Locked()) return;
    desktop_->DropPlaced();
    // The dialog's result carries the direction as well as the answer: Cancel leaves before any
    // placing has begun, Horizontal pastes in a row, and any other result pastes vertically.
    int result = formPasteArray_->exec();
    if (result == TformPasteArray::Cancel) return;
    BeginPlacing("Paste Array");
    fw::PasteArray(EngineDesktop(), *clipboard_, formPasteArray_->Count(), formPasteArray_->Distance(),
                   result == TformPasteArray::Horizontal ? fw::TPasteDirection::Horizontal
                                                        : fw::TPasteDirection::Vertical);
    DragPastedModules();
}

void TformFlarewave::DeleteModule(fw::TModule& module) {
    // Removing must run first, while the module still exists; after the document's DeleteModule
    // the reference must not be used. recording_ is null when nothing is being recorded.
    if (recording_) recording_->Removing(module);
    Document().DeleteModule(module);
}

void TformFlarewave::miDeleteClick() {
    if (Locked() || EngineDesktop().Selection().empty()) return;
    if (!Confirm({"This will permanently delete all selected modules.", "All programs will also be saved.",
                  "Are you sure?"}))
        return;
    // The whole selection is deleted inside one RecordEdit call, so several modules make one
    // "Delete" step.
    RecordEdit("Delete", [this] { EngineDesktop().DeleteSelection([this](fw::TModule& m) { DeleteModule(m); }); });
}

void TformFlarewave::miSelectAllClick() {
    if (!Locked()) EngineDesktop().SelectAll(true);
}

void TformFlarewave::SetSelectionLayer(int layer) {
    if (!Locked()) RecordEdit("Set Layer", [this, layer] { EngineDesktop().SetSelectionLayer(layer); });
}

void TformFlarewave::miContextSetModuleColorClick() {
    QColorDialog dialog(this);
    fw::TColor start = EngineDesktop().SelectionColor();
    QColor face = palette().color(QPalette::Button);
    // The first custom colour is the window's button colour, so the user can pick the plain face
    // again after choosing another.
    dialog.setCustomColor(0, face);
    // clBtnFace marks a module without a colour of its own and is not split into red, green and
    // blue; the palette's button colour stands in for it in the dialog.
    dialog.setCurrentColor(start == fw::clBtnFace ? face : QColor(fw::RedOf(start), fw::GreenOf(start), fw::BlueOf(start)));
    if (dialog.exec() != QDialog::Accepted) return;
    QColor chosen = dialog.selectedColor();
    RecordEdit("Set Module Color",
               [&] { EngineDesktop().SetSelectionColor(fw::Rgb(chosen.red(), chosen.green(), chosen.blue())); });
}

void TformFlarewave::OpenContextMenu(fw::TModule& module, const QPoint& globalPos) {
    if (Locked()) return;
    bool scenes = module.TakesPartInScenes();
    // The two scene items make no sense for a module that takes no part in scenes, so they are
    // hidden rather than disabled.
    miContextExclude_->setVisible(scenes);
    miContextApplyToAll_->setVisible(scenes);
    // setChecked does not emit triggered, so updating the mark here records no edit.
    miContextExclude_->setChecked(module.ExcludeFromFadeTime);
    // Finds the item by the object name given in CreateContextMenu. The two names must stay equal,
    // since findChild returns null when there is no match and the result is used at once.
    pmContext_->findChild<QAction*>("miContextRunModuleAgain")->setVisible(module.Faulted());
    // Marks are cleared first because the menu is reused. A selection spread over layers 0 and 2
    // then shows both marked. Layer() is used as an index without a check, so it must lie below
    // LayerCount.
    for (QAction* item : contextLayerItems_) item->setChecked(false);
    for (fw::TModule* selected : EngineDesktop().Selection())
        contextLayerItems_[static_cast<size_t>(selected->Layer())]->setChecked(true);
    pmContext_->popup(globalPos);
}
