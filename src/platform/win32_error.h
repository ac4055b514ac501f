#pragma once
// The system's text for a Windows error code (included by the _win32 files only).

#include <string>

namespace fw {

// The message without its closing period and line end; "error N" when the system has none.
std::string Win32ErrorText(unsigned long code);

} // namespace fw
