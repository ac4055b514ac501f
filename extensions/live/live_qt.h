// Qt helpers the views of the live modules share.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

#include "fw_view.h"
#include "live_module.h"

class QGridLayout;

namespace live {

// A new view in the host, the one object the module keeps and HideView deletes.
QWidget* NewView(QWidget* host, const char* objectName);
// Adds row: the field's caption, then its controls over the given columns, bound to the value.
// Returns the first control, which takes the focus when it is the view's first.
QWidget* AddFieldRow(QGridLayout* grid, int row, Field& field);
// Sizes the view to its layout, shows it and gives the first control the focus.
void Finish(QWidget* view, QWidget* first);
// The name of a virtual-key code as a keyboard shows it ("A", "F5", "Space"); "none" for 0.
QString KeyName(uint32_t key);

} // namespace live
