#pragma once
// Whether a document uses only characters XML 1.0 allows, raw or as character references: a
// stricter reader than ours refuses anything else.

#include <cstdlib>
#include <string>

namespace fwtest {

inline bool OnlyXmlCharacters(const std::string& xml) {
    for (size_t i = 0; i < xml.size(); ++i) {
        auto c = static_cast<unsigned char>(xml[i]);
        if (c < ' ' && c != '\t' && c != '\n' && c != '\r') return false;
        if (xml.compare(i, 2, "&#") != 0) continue;
        bool hex = i + 2 < xml.size() && xml[i + 2] == 'x';
        long code = std::strtol(xml.c_str() + i + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
        if (code < ' ' && code != '\t' && code != '\n' && code != '\r') return false;
    }
    return true;
}

} // namespace fwtest
