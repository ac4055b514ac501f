/*
 * Puts a window around trace_: the Run box feeds SetRun, and EndTrace copies the trace's text to
 * the memo and its status text to a callback.
 */
#include "gui/app/formtrace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TformTrace::TformTrace(QWidget* owner, std::function<void(const QString&)> status, std::function<void()> close)
    : QWidget(owner, Qt::Window), status_(std::move(status)), close_(std::move(close)) {
    setObjectName("formTrace");
    setWindowTitle("Trace");
    auto* layout = new QVBoxLayout(this);
    checkBoxRun_ = new QCheckBox("Run", this);
    checkBoxRun_->setObjectName("checkBoxRun");
    connect(checkBoxRun_, &QCheckBox::toggled, this, [this](bool run) { trace_.SetRun(run); });
    layout->addWidget(checkBoxRun_);
    memoTrace_ = new QPlainTextEdit(this);
    memoTrace_->setObjectName("memoTrace");
    memoTrace_->setReadOnly(true);
    memoTrace_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(memoTrace_);
    resize(420, 300);
}

void TformTrace::EndTrace() {
    // The memo keeps its old text when this returns false; the status text goes out either way.
    if (trace_.EndTrace()) memoTrace_->setPlainText(QString::fromStdString(trace_.Text()));
    status_(QString::fromStdString(trace_.StatusText()));
}

void TformTrace::closeEvent(QCloseEvent* event) {
    // An ignored event leaves the window open. close_ comes last, as the window may be gone once
    // it returns.
    event->ignore();
    close_(); // the "Show Trace" command frees the window
}
