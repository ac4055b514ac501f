#pragma once
// The main window's status bar: five panels, the first taking the width the others leave.

#include <QStatusBar>

class QLabel;

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusPanels(QWidget* parent);
    void SetPanelText(int panel, const QString& text);
    QString PanelText(int panel) const;

private:
    QLabel* panels_[5];
};
