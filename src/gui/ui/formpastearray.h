#pragma once
// Asks how many copies of the clipboard to paste, how far apart, and in which direction.

#include <QDialog>

class QSpinBox;

class TformPasteArray : public QDialog {
    Q_OBJECT
public:
    // The results of the three buttons.
    enum Result { Cancel = 0, Horizontal = 1, Vertical = 2 };

    explicit TformPasteArray(QWidget* parent = nullptr);
    int Count() const;
    int Distance() const;
    QSpinBox* CountBox() const { return upDownCount_; }
    QSpinBox* DistanceBox() const { return upDownDistance_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* upDownCount_;
    QSpinBox* upDownDistance_;
};
