#pragma once

#include <QDialog>

class TformPasteArray : public QDialog {
    Q_OBJECT
public:
    explicit TformPasteArray(QWidget* parent = nullptr);
};
