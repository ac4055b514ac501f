#pragma once

#include <QDialog>

class TformConfiguration : public QDialog {
    Q_OBJECT
public:
    explicit TformConfiguration(QWidget* parent = nullptr);
};
