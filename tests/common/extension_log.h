#pragma once
// The call log a test extension keeps (its fwtest_log export): a line per call, each ended by a
// line feed. Only line feeds split it, since a logged text may hold a carriage return.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dynlib.h"

namespace fwtest {

inline std::vector<std::string> ReadExtensionLog(const fw::DynamicLibrary& library) {
    auto log = library.Function<int (*)(char*, int)>("fwtest_log");
    int length = log(nullptr, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    EXPECT_EQ(log(text.data(), length + 1), length);
    text.resize(static_cast<size_t>(length));
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace fwtest
