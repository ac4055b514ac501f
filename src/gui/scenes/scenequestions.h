#pragma once
// The questions and messages of the scene and program managers, as dialogs.

#include "engine/scenes/ports.h"

class QWidget;

class TSceneQuestions final : public fw::ISceneQuestions {
public:
    // parent: the window the dialogs belong to when no window of the program is active.
    explicit TSceneQuestions(QWidget* parent) : parent_(parent) {}

    bool AskYesNo(const std::string& caption, const std::string& text) override;
    std::string AskText(const std::string& caption, const std::string& prompt, const std::string& initial) override;
    void ShowMessage(const std::string& text) override;

private:
    QWidget* Parent() const;

    QWidget* parent_;
};
