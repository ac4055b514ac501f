#include "gui/hardware/formconfiguration.h"

TformConfiguration::TformConfiguration(QWidget* parent) : QDialog(parent) {
    setObjectName("formConfiguration");
    setWindowTitle("Configuration");
}
