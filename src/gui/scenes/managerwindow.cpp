/*
 * Makes the widgets the manager windows have in common, outside the class template so that they
 * are compiled once. The caller connects them; the window owns them as their Qt parent.
 */
#include "gui/scenes/managerwindow.h"

#include <QBoxLayout>

namespace {

QCheckBox* AddCheckBox(QWidget* window, QBoxLayout* layout, const char* name, const char* caption) {
    auto* box = new QCheckBox(caption, window);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

} // namespace

// The widgets are appended to the layout in the order they are made.
TManagerOptions AddManagerOptions(QWidget* window, QBoxLayout* layout, const char* noAutoSwitchCaption,
                                  const char* applyName, const char* applyCaption) {
    TManagerOptions options;
    options.Override = AddCheckBox(window, layout, "checkBoxOverride", "&Override");
    options.NoAutoSwitch = AddCheckBox(window, layout, "checkBoxNoAutoSwitch", noAutoSwitchCaption);
    options.FadeBox = new TFadeBoxEdit(window, applyName, applyCaption);
    layout->addWidget(options.FadeBox);
    return options;
}

QListWidget* AddManagerList(QWidget* window, QBoxLayout* layout, const char* name) {
    auto* list = new QListWidget(window);
    list->setObjectName(name);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // The stretch of 1 gives the list the spare height when the window grows.
    layout->addWidget(list, 1);
    return list;
}
