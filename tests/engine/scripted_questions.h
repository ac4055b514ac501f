#pragma once
// The user's answers to the scene and program questions, given in advance.

#include <functional>
#include <string>
#include <vector>

#include "engine/scenes/ports.h"

namespace fwtest {

struct ScriptedQuestions final : fw::ISceneQuestions {
    std::vector<bool> answers;      // of AskYesNo, in order; none left: defaultYes
    bool defaultYes = false;
    std::vector<std::string> texts; // of AskText, in order; none left: cancelled
    std::vector<std::string> asked; // the Yes/No questions, as "caption: text"
    std::vector<std::string> messages;
    std::function<void()> whileOpen; // what runs while an input box is open

    bool AskYesNo(const std::string& caption, const std::string& text) override {
        asked.push_back(caption + ": " + text);
        if (answers.empty()) return defaultYes;
        bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    std::string AskText(const std::string&, const std::string&, const std::string& initial) override {
        if (whileOpen) whileOpen();
        if (texts.empty()) return initial;
        std::string answer = texts.front();
        texts.erase(texts.begin());
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
};

} // namespace fwtest
