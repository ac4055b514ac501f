// The big text's state, shared by the module and its view.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "fw_plugin.h"

namespace bigtext {

struct Text {
    TModuleRecord rec{};
    std::string caption;
    int32_t scale = fwkit::Percent; // of fwkit::Scales
    std::array<uint16_t, 1> level{}; // mean of the last arrival
    void* view = nullptr;
};

// A caption as the view takes it, typed, pasted or read from a desktop XML file: one line, each
// line break a space, without the "|" and "," the desktop's text form separates its fields with.
std::string Caption(std::string_view text);

void* ShowView(Text& t, void* window);

} // namespace bigtext
