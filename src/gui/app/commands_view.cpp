// The View and Layer menus, the tool bar and the window settings they apply.

#include "gui/app/formflarewave.h"

#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QWindow>

#include "engine/core/settings.h"
#include "engine/desktop/desktop.h"
#include "gui/app/keys.h"
#include "gui/app/statuspanels.h"
#include "gui/desktop/desktopview.h"
#include "gui/hardware/formdmxmonitor.h"
#include "gui/scenes/formprogrammanager.h"
#include "gui/scenes/formscenemanager.h"

void TformFlarewave::CreateViewMenu() {
    QMenu* view = AddTopMenu("miView", "&View");
    // The lambda's own captures are copies of this and of the member pointer. The menu item
    // outlives this function, while key, view and the other names reached through [&] are used
    // just during the call.
    auto toggle = [&](const char* caption, const char* name, QKeySequence key, void (TformFlarewave::*command)()) {
        return AddToggle(view, caption, name, [this, command] { (this->*command)(); }, key);
    };
    miProgramManager_ = toggle("&Program Manager", "miProgramManager", Qt::Key_F5, &TformFlarewave::miProgramManagerClick);
    miSceneManager_ = toggle("S&cene Manager", "miSceneManager", Qt::Key_F6, &TformFlarewave::miSceneManagerClick);
    miDmxMonitor_ = toggle("DMX &Monitor", "miDmxMonitor", {}, &TformFlarewave::miDmxMonitorClick);
    view->addSeparator();
    miToolBar_ = toggle("&Tool Bar", "miToolBar", {}, &TformFlarewave::miToolBarClick);
    miStatusBar_ = toggle("&Status Bar", "miStatusBar", {}, &TformFlarewave::miStatusBarClick);
    view->addSeparator();
    miPaintUnpoweredLines_ =
        toggle("&Connections", "miPaintUnpoweredLines", Qt::Key_F7, &TformFlarewave::miPaintUnpoweredLinesClick);
    miPaintHighlightedLines_ = toggle("&Highlight Connections", "miPaintHighlightedLines", {},
                                      &TformFlarewave::miPaintHighlightedLinesClick);
    view->addSeparator();
    miVisualiseDataFlow_ =
        toggle("Data &Flow", "miVisualiseDataFlow", Qt::Key_F9, &TformFlarewave::miVisualiseDataFlowClick);
    miVisualiseShades_ = toggle("Shade &Data Flow", "miVisualiseShades", {}, &TformFlarewave::miVisualiseShadesClick);
    view->addSeparator();
    const std::pair<int, const char*> scales[] = {{512, "Values 0 - &512 (original)"},
                                                  {256, "Values 0 - &255 (DMX)"},
                                                  {128, "Values 0 - &127 (MIDI)"},
                                                  {100, "Values 0 - 1&00 (%)"}};
    for (const auto& [scale, caption] : scales) {
        // The name lives in a local array because AddToggle takes a plain char pointer, which has
        // to stay valid through the call. Scale 256 gives miDisplayValues256.
        const QByteArray name = QString("miDisplayValues%1").arg(scale).toLatin1();
        QAction* item = AddToggle(view, caption, name.constData(), [this, scale] { DisplayValuesClick(scale); });
        // The scale travels with the item: DisplayValuesClick compares it with the setting to
        // place the check mark, and ApplyLoadedSettings finds the item of the loaded scale by it.
        item->setData(scale);
        miDisplayValues_.push_back(item);
    }
}

void TformFlarewave::CreateLayerMenu() {
    // Layers set from the module menus must be reachable again: the show-layer toggles.
    miLayer_ = AddTopMenu("miLayer", "&Layer");
    // Items are pushed in layer order, so the index in showLayerItems_ is the layer number.
    // ShowLayerClick relies on that.
    for (int layer = 0; layer < fw::TFlarewaveSettings::LayerCount; ++layer) {
        const QByteArray caption = QString("Show Layer &%1").arg(layer).toLatin1();
        const QByteArray name = (layer == 0 ? QString("miShowLayer0") : QString("menuItemShowLayer%1").arg(layer)).toLatin1();
        QAction* item = AddToggle(miLayer_, caption.constData(), name.constData(), [this, layer] { ShowLayerClick(layer); });
        showLayerItems_.push_back(item);
    }
}

void TformFlarewave::CreateToolBar() {
    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName("toolBar");
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(24, 24));
    toolBar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Adds one button and returns it, so the caller can still hide it. A nullptr command becomes
    // an empty std::function, which the test below skips, leaving the button without a connection.
    // Other commands go through RunCommand, so their errors reach the status bar.
    auto add = [&](const char* hint, const char* name, QStyle::StandardPixmap picture, std::function<void()> command) {
        QAction* button = toolBar_->addAction(style()->standardIcon(picture), hint);
        button->setObjectName(name);
        button->setToolTip(hint);
        if (command) connect(button, &QAction::triggered, this, [this, command] { RunCommand(command); });
        return button;
    };
    add("New", "tbNew", QStyle::SP_FileIcon, [this] { NewDesktop(); });
    add("Open", "tbOpen", QStyle::SP_DialogOpenButton, [this] { miOpenClick(); });
    add("Save", "tbSave", QStyle::SP_DialogSaveButton, [this] { SaveCurrentDesktop(); });
    toolBar_->addSeparator();
    add("Delete", "tbDelete", QStyle::SP_TrashIcon, [this] { miDeleteClick(); });
    // Kept, hidden and without action, as the tool bar has always had them.
    add("Cut", "tbCut", QStyle::SP_DialogDiscardButton, nullptr)->setVisible(false);
    add("Copy", "tbCopy", QStyle::SP_FileDialogContentsView, nullptr)->setVisible(false);
    add("Paste", "tbPaste", QStyle::SP_DialogApplyButton, nullptr)->setVisible(false);
    add("Paste Array", "tbPasteArray", QStyle::SP_FileDialogListView, nullptr)->setVisible(false);
    AddMasterToToolBar();
    addToolBar(Qt::TopToolBarArea, toolBar_);
}

// Flips the setting first, then derives the check mark and the view from it, like the other
// toggles here. Two calls in a row therefore restore the setting, and ApplyLoadedSettings uses
// this to bring the window in line with what was loaded.
void TformFlarewave::miToolBarClick() {
    settings_.ToolBar = !settings_.ToolBar;
    // Qt has already flipped the mark when the user clicked the item, but not when code calls this
    // method. Setting it from the stored value gives the right mark in both cases.
    miToolBar_->setChecked(settings_.ToolBar);
    toolBar_->setVisible(settings_.ToolBar);
}

void TformFlarewave::miPaintUnpoweredLinesClick() {
    settings_.PaintUnpoweredLines = !settings_.PaintUnpoweredLines;
    miPaintUnpoweredLines_->setChecked(settings_.PaintUnpoweredLines);
    // The setting has to be written before this call, so that whatever reads it as a result sees
    // the new value.
    desktop_->LinksChanged();
}

void TformFlarewave::miPaintHighlightedLinesClick() {
    settings_.PaintHighlightedLines = !settings_.PaintHighlightedLines;
    miPaintHighlightedLines_->setChecked(settings_.PaintHighlightedLines);
    desktop_->LinksChanged();
}

void TformFlarewave::miVisualiseDataFlowClick() {
    settings_.VisualiseDataFlow = !settings_.VisualiseDataFlow;
    miVisualiseDataFlow_->setChecked(settings_.VisualiseDataFlow);
    // The shade and scale items can be chosen only while data flow is shown. Their settings and
    // check marks are kept, so they apply again when it is switched back on.
    miVisualiseShades_->setEnabled(settings_.VisualiseDataFlow);
    for (QAction* item : miDisplayValues_) item->setEnabled(settings_.VisualiseDataFlow);
    EngineDesktop().RefreshPins();
}

void TformFlarewave::miVisualiseShadesClick() {
    settings_.VisualiseUsingAllPossibleShades = !settings_.VisualiseUsingAllPossibleShades;
    miVisualiseShades_->setChecked(settings_.VisualiseUsingAllPossibleShades);
    EngineDesktop().RefreshPins();
}

void TformFlarewave::DisplayValuesClick(int scale) {
    // Choosing the current scale again switches the values off. With 256 set, a click on 256
    // stores 0 and a click on 128 stores 128.
    settings_.DisplayValues = static_cast<int16_t>(settings_.DisplayValues == scale ? 0 : scale);
    // The marks of the whole list are rewritten, so at most one item stays checked. For 0 none is,
    // since the smallest scale is 100.
    for (QAction* item : miDisplayValues_) item->setChecked(item->data().toInt() == settings_.DisplayValues);
    EngineDesktop().RefreshPins();
}

void TformFlarewave::ApplyWindowSettings() {
    const bool onTop = settings_.AlwaysOnTop;
    // Flags are touched only when the setting differs from the window's present state, so calling
    // this again without a change does nothing to the window.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != onTop) {
        Qt::WindowFlags flags = windowFlags();
        flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
        // On the native window as it is: a new one would leave the managers and details windows
        // owned by a destroyed window, and under the main window.
        if (QWindow* native = windowHandle()) {
            // overrideWindowFlags() only records the flags in the widget, and the next line hands
            // them to the existing native window. Both are needed, or the widget and its native
            // window would disagree about the flags.
            overrideWindowFlags(flags);
            native->setFlags(flags);
        } else {
            // Without a native window there is nothing to preserve, so the ordinary call will do.
            setWindowFlags(flags);
        }
    }
    // The desktop asks ShowTooltips() for every hint: nothing else to update.
}

// A locked desktop suppresses the hints even when the setting asks for them.
bool TformFlarewave::ShowTooltips() const { return settings_.ShowTooltips && !Locked(); }

void TformFlarewave::UpdateScrollIndicator() { statusBar_->SetPanelText(1, ScrollLockOn() ? "SCROLL" : ""); }

// The layer indexes both the setting and the menu items, so it must lie from 0 to LayerCount - 1.
void TformFlarewave::ShowLayerClick(int layer) {
    // A reference, so that the flip below lands in the settings and not in a copy.
    bool& shown = settings_.ShowLayer[static_cast<size_t>(layer)];
    shown = !shown;
    showLayerItems_[static_cast<size_t>(layer)]->setChecked(shown);
    EngineDesktop().ApplyLayerVisibility();
}

// Also called by ShowException and ModuleFaulted when the bar is hidden, so that their message can
// be seen. The setting then stays on.
void TformFlarewave::miStatusBarClick() {
    settings_.StatusBar = !settings_.StatusBar;
    miStatusBar_->setChecked(settings_.StatusBar);
    statusBar_->setVisible(settings_.StatusBar);
}

// Takes the wanted state instead of flipping it, so StartUp can show the managers as loaded
// without changing their settings.
void TformFlarewave::ApplyManagerWindow(QAction* item, QWidget* window, bool shown) {
    item->setChecked(shown);
    window->setVisible(shown);
}

// The manager's own close button arrives here too, through the close command set in CreateForms,
// so the setting and the check mark follow either way of closing.
void TformFlarewave::miProgramManagerClick() {
    settings_.ProgramManager = !settings_.ProgramManager;
    ApplyManagerWindow(miProgramManager_, formProgramManager_, settings_.ProgramManager);
}

void TformFlarewave::miDmxMonitorClick() {
    // No setting is involved: the window's visibility is the state that gets inverted, and StartUp
    // leaves the monitor alone.
    ApplyManagerWindow(miDmxMonitor_, formDmxMonitor_, !formDmxMonitor_->isVisible());
}

void TformFlarewave::miSceneManagerClick() {
    settings_.SceneManager = !settings_.SceneManager;
    ApplyManagerWindow(miSceneManager_, formSceneManager_, settings_.SceneManager);
}
