#include "gui/ui/formpastearray.h"

TformPasteArray::TformPasteArray(QWidget* parent) : QDialog(parent) {
    setObjectName("formPasteArray");
    setWindowTitle("Paste Array");
}
