// Qt helpers the views of the live modules share.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

#include "fw_view.h"
#include "live_module.h"

class QGridLayout;

namespace live {

// A new view in the details window laid out on a grid, the one object the module keeps (the
// grid's parent); null when the window is none of this process's Qt widgets.
QGridLayout* NewForm(void* window, const char* objectName);
// Adds row: the field's caption, then its controls over the given columns, bound to the value.
// Returns the first control, which takes the focus when it is the view's first.
QWidget* AddFieldRow(QGridLayout* grid, int row, Field& field);
// The name of a virtual-key code as a keyboard shows it ("A", "F5", "Space"); "none" for 0.
QString KeyName(uint32_t key);

} // namespace live
