// Settings text, targets and channel levels.
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net_core.h"

namespace fwnet {
namespace {

// A decimal number of at most nine digits in lo..hi, nothing else.
bool ReadNumber(const std::string& text, int lo, int hi, int& value) {
    if (text.empty() || text.size() > 9) return false;
    int number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    if (number < lo || number > hi) return false;
    value = number;
    return true;
}

// The value of key in "key=value;key=value", or nothing.
bool FindValue(const std::string& text, const char* key, std::string& value) {
    const size_t keyLength = std::strlen(key);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        if (end - start > keyLength && text.compare(start, keyLength, key) == 0 && text[start + keyLength] == '=') {
            value = text.substr(start + keyLength + 1, end - start - keyLength - 1);
            return true;
        }
        start = end + 1;
    }
    return false;
}

void ReadInt(const std::string& text, const char* key, int lo, int hi, int& value) {
    std::string found;
    if (FindValue(text, key, found)) ReadNumber(found, lo, hi, value);
}

// "a.b.c.d" or "a.b.c.d:port"; inet_pton takes the four decimal parts only.
bool ParseTarget(const std::string& text, sockaddr_in& to, uint16_t defaultPort) {
    std::string host = text;
    int port = defaultPort;
    if (size_t colon = text.find(':'); colon != std::string::npos) {
        host = text.substr(0, colon);
        if (!ReadNumber(text.substr(colon + 1), 1, 65535, port)) return false;
    }
    in_addr address{};
    if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
    to = {};
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

} // namespace

Settings DefaultSettings(Protocol protocol) {
    Settings s;
    s.universe = protocol == Protocol::Sacn ? 1 : 0;
    return s;
}

Settings ParseSettings(Protocol protocol, const char* text) {
    const std::string t = text ? text : "";
    Settings s = DefaultSettings(protocol);
    std::string target;
    if (FindValue(t, "target", target)) {
        sockaddr_in to{};
        if (target.empty() || ParseTarget(target, to, 0)) s.target = target;
    }
    if (protocol == Protocol::ArtNet) {
        ReadInt(t, "net", 0, 127, s.net);
        ReadInt(t, "subnet", 0, 15, s.subnet);
        ReadInt(t, "universe", 0, 15, s.universe);
    } else {
        ReadInt(t, "universe", 1, SacnMaxUniverse, s.universe);
        ReadInt(t, "priority", 0, SacnMaxPriority, s.priority);
    }
    ReadInt(t, "first", 1, UniverseSize, s.first);
    ReadInt(t, "channels", 1, MaxChannels, s.channels);
    ReadInt(t, "rate", 1, MaxRate, s.rate);
    s.channels = std::min(s.channels, UniverseSize + 1 - s.first);
    return s;
}

std::string FormatSettings(Protocol protocol, const Settings& s) {
    char text[160];
    if (protocol == Protocol::ArtNet)
        std::snprintf(text, sizeof text, "target=%s;net=%d;subnet=%d;universe=%d;first=%d;channels=%d;rate=%d",
                      s.target.c_str(), s.net, s.subnet, s.universe, s.first, s.channels, s.rate);
    else
        std::snprintf(text, sizeof text, "target=%s;universe=%d;priority=%d;first=%d;channels=%d;rate=%d",
                      s.target.c_str(), s.universe, s.priority, s.first, s.channels, s.rate);
    return text;
}

bool ResolveTarget(Protocol protocol, const Settings& s, sockaddr_in& to) {
    const uint16_t port = protocol == Protocol::ArtNet ? ArtNetPort : SacnPort;
    if (!s.target.empty()) return ParseTarget(s.target, to, port);
    to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(protocol == Protocol::ArtNet ? INADDR_BROADCAST : SacnMulticastGroup(s.universe));
    return true;
}

std::string AddressText(const sockaddr_in& to) {
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &to.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(to.sin_port));
}

std::string UniverseText(Protocol protocol, const Settings& s) {
    if (protocol == Protocol::Sacn) return std::to_string(s.universe);
    return std::to_string(s.net) + ":" + std::to_string(s.subnet) + ":" + std::to_string(s.universe);
}

// Run on every input of every pass: with AVX2 where the processor has it. Not in the thread
// sanitizer build: the loader runs the clone chooser, instrumented, before the sanitizer is up.
#if defined(__x86_64__) && defined(__ELF__) && !defined(FW_SANITIZE_THREAD)
__attribute__((target_clones("avx2", "default")))
#endif
uint8_t ChannelLevel(const FwValue* values) {
    uint32_t sum = 0;
    for (int i = 0; i < FW_VALUE_COUNT; ++i) sum += values[i];
    const uint32_t mean = sum >> 10, rest = sum & 1023;
    const uint32_t rounded = mean + (rest > 512 || (rest == 512 && (mean & 1)));
    return static_cast<uint8_t>(std::min<uint32_t>(rounded / 20, 255));
}

uint32_t SacnMulticastGroup(int universe) {
    return (239u << 24) | (255u << 16) | (static_cast<uint32_t>(universe) & 0xFFFFu);
}

} // namespace fwnet
