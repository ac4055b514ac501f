#pragma once

#include <QDialog>

class TformDLOP : public QDialog {
    Q_OBJECT
public:
    explicit TformDLOP(QWidget* parent = nullptr);
};
