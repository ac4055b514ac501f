#pragma once
// The window shown while the extensions are scanned. No message loop runs yet, so every change
// repaints at once.

#include <QWidget>

#include "engine/core/catalog.h"

class QLabel;

class TformSplash : public QWidget, public fw::ILoadProgress {
    Q_OBJECT
public:
    explicit TformSplash(QWidget* parent = nullptr);

    void LoaderStarted(fw::LoaderId loader) override;
    void LoaderFile(fw::LoaderId loader, const std::string& fileName) override;
    void LoaderDone(fw::LoaderId loader) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetFileLabel(fw::LoaderId loader, const QString& text);

    QLabel* labelVersion;
    QLabel* captionLabels[4];
    QLabel* fileLabels[4];
};
