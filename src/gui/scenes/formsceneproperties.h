#pragma once
// The scene properties dialog: the automatic advance time of a scene.

#include <QDialog>

class QSpinBox;

class TformSceneProperties : public QDialog {
    Q_OBJECT
public:
    explicit TformSceneProperties(QWidget* parent = nullptr);

    // Shows the dialog with advance preset; on "&OK" true, with the value chosen in advance.
    bool Execute(int& advance);

    QSpinBox* AdvanceBox() const { return upDownAdvance_; }
    QSpinBox* NeverAdvanceBox() const { return upDownNeverAdvance_; }

private:
    QSpinBox* upDownAdvance_;
    QSpinBox* upDownNeverAdvance_;
};
