#pragma once
// Telling the user: a message box where a window shows the program, else a line on stderr
// (the command-line tool, tests).

#include <string>

namespace fw {

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // A message box with an OK button, captioned for example "Error".
    virtual void ShowMessage(const std::string& caption, const std::string& text) = 0;
};

// Through the box, or as "caption: text" on stderr without one.
void TellUser(IMessageBox* box, const std::string& caption, const std::string& text);

} // namespace fw
