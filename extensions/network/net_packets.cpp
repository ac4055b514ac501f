// The two packet layouts and the sACN sender id.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "net_core.h"

namespace fwnet {
namespace {

// High byte first, whatever the machine's own order. Writing byte by byte also lets the sACN
// layout put fields at odd offsets such as 109 and 113. Bits above the low 16 are dropped.
void Put16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value);
}

// The second call relies on Put16 dropping the upper half of the value.
void Put32(uint8_t* at, uint32_t value) {
    Put16(at, value >> 16);
    Put16(at + 2, value);
}

// An ACN PDU's first two bytes: the flags 0x7 and the length from this point to the end.
void PutFlagsAndLength(uint8_t* at, size_t length) { Put16(at, 0x7000u | static_cast<uint32_t>(length)); }

// Spelled as single bytes so that sizeof gives exactly 12, the three padding zeros included and no
// terminator added.
constexpr uint8_t AcnIdentifier[12] = {'A', 'S', 'C', '-', 'E', '1', '.', '1', '7', 0, 0, 0};
constexpr uint32_t VectorRootData = 0x00000004;
constexpr uint32_t VectorFramingData = 0x00000002;
constexpr uint8_t VectorDmpSetProperty = 0x02;
constexpr const char* CidFileName = "sacn-cid";

} // namespace

size_t BuildArtDmx(uint8_t* out, uint16_t portAddress, uint8_t sequence, const uint8_t* data, int length) {
    // An odd length takes in one more channel, so data must hold that one too: 5 becomes 6, and 0
    // becomes 2.
    length = std::clamp(length + (length & 1), 2, UniverseSize);
    std::memcpy(out, "Art-Net", 8); // with its terminating zero
    out[8] = 0x00; // OpDmx 0x5000, low byte first
    out[9] = 0x50;
    Put16(out + 10, 14); // protocol version
    out[12] = sequence;
    out[13] = 0; // physical port
    out[14] = static_cast<uint8_t>(portAddress & 0xFF); // sub-net and universe
    // Net 1, sub-net 2, universe 3 arrive as 0x123: 0x23 goes here and 0x01 into the next byte.
    out[15] = static_cast<uint8_t>((portAddress >> 8) & 0x7F); // net
    // High byte first, unlike the opcode above.
    Put16(out + 16, static_cast<uint32_t>(length));
    std::memcpy(out + ArtDmxHeaderSize, data, static_cast<size_t>(length));
    return ArtDmxHeaderSize + static_cast<size_t>(length);
}

size_t BuildSacn(uint8_t* out, const Cid& cid, const char* sourceName, uint8_t priority, uint16_t universe,
                 uint8_t sequence, const uint8_t* data, uint8_t options) {
    // 126 + 512 = 638, which is MaxPacketSize, so this packet fills the smallest buffer allowed.
    const size_t total = SacnHeaderSize + UniverseSize;
    // The sender reuses one buffer for its packets, so the header is cleared first. This also
    // gives the name field its zero padding and its last zero, which the copy of at most 63
    // characters never overwrites.
    std::memset(out, 0, SacnHeaderSize);
    // Root layer
    Put16(out, 0x0010); // preamble size
    Put16(out + 2, 0);  // postamble size
    std::memcpy(out + 4, AcnIdentifier, sizeof AcnIdentifier);
    // Each length counts from its own field to the packet's end, so the layers nest: 622, 600 and
    // 523 bytes. This one is written as 0x726E.
    PutFlagsAndLength(out + 16, total - 16);
    Put32(out + 18, VectorRootData);
    std::memcpy(out + 22, cid.data(), cid.size());
    // Framing layer
    PutFlagsAndLength(out + 38, total - 38);
    Put32(out + 40, VectorFramingData);
    std::strncpy(reinterpret_cast<char*>(out + 44), sourceName, 63); // 64 bytes, zero-terminated
    out[108] = priority;
    Put16(out + 109, 0); // no synchronisation
    out[111] = sequence;
    out[112] = options; // never a preview
    Put16(out + 113, universe);
    // DMP layer
    PutFlagsAndLength(out + 115, total - 115);
    out[117] = VectorDmpSetProperty;
    out[118] = 0xA1; // address and data type
    Put16(out + 119, 0); // first property address
    Put16(out + 121, 1); // address increment
    // 513, because the start code counts as a property ahead of the 512 slots.
    Put16(out + 123, UniverseSize + 1); // start code and slots
    out[125] = 0; // start code
    std::memcpy(out + SacnHeaderSize, data, UniverseSize);
    return total;
}

uint8_t NextSequence(Protocol protocol, uint8_t sequence) {
    // The cast wraps 255 to 0, which Art-Net then turns into 1. A frame starts at 0 and Art-Net
    // steps before it builds a packet, so its first packet carries 1; sACN steps afterwards and
    // starts with 0.
    const uint8_t next = static_cast<uint8_t>(sequence + 1);
    return protocol == Protocol::ArtNet && next == 0 ? 1 : next;
}

std::string CidText(const Cid& cid) {
    // 32 digits, 4 dashes and the zero that the last snprintf writes; each earlier zero is
    // overwritten by what follows.
    char text[37];
    char* at = text;
    for (size_t i = 0; i < cid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) *at++ = '-';
        std::snprintf(at, 3, "%02x", cid[i]);
        at += 2;
    }
    return std::string(text, 36);
}

bool ParseCid(const std::string& text, Cid& cid) {
    // The fixed length keeps the reads and writes below in range: between the dashes lie 8, 4, 4,
    // 4 and 12 digits, all even, so a pair never runs past the end and exactly 16 bytes are
    // filled. On a bad digit cid may be left partly written.
    if (text.size() != 36) return false;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-') return false;
            ++i;
            continue;
        }
        auto nibble = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        cid[byte++] = static_cast<uint8_t>(hi << 4 | lo);
        i += 2;
    }
    return byte == cid.size();
}

namespace {

// The id a file holds on its first line; false when there is none.
bool ReadCid(const std::filesystem::path& file, Cid& cid) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return ParseCid(line, cid);
}

} // namespace

Cid LoadOrMakeCid() {
    namespace fs = std::filesystem;
    const std::string folder = fwsys::SettingsFolder();
    const fs::path file = fs::path(folder) / CidFileName;
    Cid cid{};
    if (!folder.empty() && ReadCid(file, cid)) return cid;
    // A random (version 4) UUID.
    std::random_device random;
    for (size_t i = 0; i < cid.size(); i += 4) {
        const uint32_t r = random();
        std::memcpy(cid.data() + i, &r, 4);
    }
    cid[6] = static_cast<uint8_t>((cid[6] & 0x0F) | 0x40);
    cid[8] = static_cast<uint8_t>((cid[8] & 0x3F) | 0x80);
    if (folder.empty()) return cid;
    // Written beside and then named, so that two programs starting at once never read half a file.
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path temporary = file.string() + ".tmp" + std::to_string(fwsys::ProcessId());
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << CidText(cid) << "\n";
        if (!out.flush()) {
            std::fprintf(stderr, "sACN: cannot store the sender id in %s; this run uses %s\n", file.string().c_str(),
                         CidText(cid).c_str());
            fs::remove(temporary, ec);
            return cid;
        }
    }
    // Named only while no file has the name: else another program made it first, and its id counts.
    std::string why;
    fwsys::Published published = fwsys::PublishFile(temporary, file, why);
    if (Cid stored{}; published == fwsys::Published::Exists && ReadCid(file, stored)) cid = stored;
    else if (published == fwsys::Published::Exists) // an unreadable file: replace it
        published = fwsys::PublishFile(temporary, file, why, fwsys::Naming::Replace);
    if (published == fwsys::Published::Failed)
        std::fprintf(stderr, "sACN: cannot store the sender id in %s: %s\n", file.string().c_str(), why.c_str());
    fs::remove(temporary, ec);
    return cid;
}

} // namespace fwnet
