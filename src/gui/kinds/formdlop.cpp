#include "gui/kinds/formdlop.h"

TformDLOP::TformDLOP(QWidget* parent) : QDialog(parent) {
    setObjectName("formDLOP");
    setWindowTitle("DLOP output");
}
