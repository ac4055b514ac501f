#pragma once
// The trace window: how long each processing pass takes.

#include <QWidget>

#include <functional>

#include "engine/core/trace.h"
#include "engine/desktop/ports.h"

class QCheckBox;
class QPlainTextEdit;

class TformTrace : public QWidget, public fw::ITraceSink {
    Q_OBJECT
public:
    // status receives the processing time of every pass; close runs instead of closing.
    TformTrace(QWidget* owner, std::function<void(const QString&)> status, std::function<void()> close);

    void BeginTrace() override { trace_.BeginTrace(); }
    void TraceLine(const char* text) override { trace_.TraceLine(text); }
    void EndTrace() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    fw::TTrace trace_;
    QPlainTextEdit* memoTrace_;
    QCheckBox* checkBoxRun_;
    std::function<void(const QString&)> status_;
    std::function<void()> close_;
};
