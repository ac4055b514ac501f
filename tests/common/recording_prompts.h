#pragma once
// The user at the engine's message boxes and DLOP picker: keeps what was shown and offered, and
// answers the picker as the test says.

#include <string>
#include <vector>

#include "engine/desktop/ports.h"

namespace fwtest {

struct RecordingPrompts : fw::IUserPrompts {
    std::vector<std::string> messages;             // "caption: text"
    std::vector<std::vector<std::string>> offered; // every list the picker showed
    int pick = -1;                                 // the entry the user picks; out of range: declines

    void ShowMessage(const std::string& caption, const std::string& text) override {
        messages.push_back(caption + ": " + text);
    }
    bool PickDlop(const std::vector<std::string>& dlops, std::string& chosen) override {
        offered.push_back(dlops);
        if (pick < 0 || static_cast<size_t>(pick) >= dlops.size()) return false;
        chosen = dlops[static_cast<size_t>(pick)];
        return true;
    }
};

} // namespace fwtest
