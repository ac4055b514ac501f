#include "platform/system_text.h"

namespace fw {

// The system's encoding is UTF-8 here.
std::string SystemToUtf8(const std::string& text) { return text; }
std::string Utf8ToSystem(const std::string& text) { return text; }

} // namespace fw
