#pragma once
// Errors are raised as exceptions carrying the text the user sees; the main window shows them
// as "<class name>: <message>".

#include <stdexcept>
#include <string>

namespace fw {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* ClassName() const { return "Exception"; }
};

} // namespace fw
