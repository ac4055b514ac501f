#pragma once
// The main window's status bar: five panels, the first taking the width the others leave. A
// text longer than its panel is cut short with an ellipsis and shown whole in the panel's hint,
// so no message can widen the window.

#include <QStatusBar>

class TStatusPanel;

class TStatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit TStatusPanels(QWidget* parent);
    void SetPanelText(int panel, const QString& text);
    // The whole text, however much of it the panel shows.
    QString PanelText(int panel) const;

private:
    TStatusPanel* panels_[5];
};
