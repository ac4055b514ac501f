/*
 * Passes a message to the box, or prints it when the pointer is null.
 */
#include "engine/core/tell.h"

#include <iostream>

namespace fw {

void TellUser(IMessageBox* box, const std::string& caption, const std::string& text) {
    if (box)
        box->ShowMessage(caption, text);
    else
        std::cerr << caption << ": " << text << '\n';
}

} // namespace fw
