// The registry store as a REGEDIT4 text file.
//
// A key reads the whole file when it opens. Values it sets are written when it flushes or
// closes: the file is read again then and only this key's values change, so two instances
// closing one after the other keep each other's values. A deletion is written at once, because
// its caller must know whether it took effect.

#include "platform/registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace fw {
namespace {

constexpr std::string_view FileHeader = "REGEDIT4";
constexpr std::string_view RootKey = "HKEY_CURRENT_USER";

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Key and value names compare without regard to case, as in the registry.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = LowerAscii(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// 1 to maxDigits hex digits and nothing else.
std::optional<uint32_t> ParseHex(std::string_view digits, size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits) return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
}

// The data of a value line when it is a 32-bit number: dword:0000000a, or the same number as
// four little-endian bytes, hex(4):0a,00,00,00.
std::optional<uint32_t> ParseDwordData(std::string_view data) {
    data = TrimRight(data);
    if (StartsWithNoCase(data, "dword:")) return ParseHex(data.substr(6), 8);
    if (!StartsWithNoCase(data, "hex(4):")) return std::nullopt;
    std::string_view bytes = data.substr(7);
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        size_t comma = bytes.find(',');
        if ((comma == std::string_view::npos) != (i == 3)) return std::nullopt;
        std::optional<uint32_t> byte = ParseHex(bytes.substr(0, comma), 2);
        if (!byte) return std::nullopt;
        value |= *byte << (8 * i);
        bytes = comma == std::string_view::npos ? std::string_view() : bytes.substr(comma + 1);
    }
    return value;
}

// A line of a key: a value, or anything else (comments, damaged lines), kept as written.
struct Entry {
    bool isValue = false;
    std::string name; // "" is the key's default value, written @
    std::string data; // what follows "=", continuation lines joined by '\n'
    std::string text; // the line or lines as they stand in the file
};

struct Section {
    std::string key; // between the brackets
    std::vector<Entry> entries;

    Entry* Find(std::string_view name) {
        for (Entry& e : entries)
            if (e.isValue && EqualNoCase(e.name, name)) return &e;
        return nullptr;
    }
    // A later line of the same name wins, as when the file is imported.
    void Set(Entry entry) {
        if (Entry* existing = Find(entry.name))
            *existing = std::move(entry);
        else
            entries.push_back(std::move(entry));
    }
    bool Remove(std::string_view name) {
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->isValue && EqualNoCase(it->name, name)) {
                entries.erase(it);
                return true;
            }
        return false;
    }
};

struct Document {
    std::vector<std::string> preamble; // lines before the first key
    std::vector<Section> sections;

    Section* Find(std::string_view key) {
        for (Section& s : sections)
            if (EqualNoCase(s.key, key)) return &s;
        return nullptr;
    }
    Section& FindOrAdd(std::string_view key) {
        if (Section* s = Find(key)) return *s;
        sections.push_back(Section{std::string(key), {}});
        return sections.back();
    }
};

// A quoted value name with \\ and \" escapes, or @; returns the position after it.
std::optional<size_t> ParseValueName(std::string_view line, std::string& name) {
    name.clear();
    if (line.empty()) return std::nullopt;
    if (line[0] == '@') return 1;
    if (line[0] != '"') return std::nullopt;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '"') return i + 1;
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        name += line[i];
    }
    return std::nullopt;
}

std::string EscapeName(std::string_view name) {
    std::string out;
    for (char c : name) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}


// A continuation line of hex data: blanks, then bytes such as "03,04,", perhaps a backslash.
bool ContinuesHex(std::string_view line) {
    line = TrimRight(line);
    if (line.ends_with('\\')) line = TrimRight(line.substr(0, line.size() - 1));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.ends_with(',')) line.remove_suffix(1);
    if (line.empty()) return false;
    for (size_t start = 0; start <= line.size();) {
        size_t comma = std::min(line.find(',', start), line.size());
        if (!ParseHex(line.substr(start, comma - start), 2)) return false;
        start = comma + 1;
    }
    return true;
}

// Never fails: a line that is neither a key, a value nor blank is kept as an opaque entry.
Document Parse(const std::string& bytes) {
    Document doc;
    std::vector<std::string> lines = SplitLines(bytes);
    Section* current = nullptr;
    bool headerSeen = false;
    auto keep = [&](std::string text) {
        if (current)
            current->entries.push_back(Entry{false, {}, {}, std::move(text)});
        else
            doc.preamble.push_back(std::move(text));
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = TrimRight(lines[i]);
        if (line.empty()) continue;
        if (!headerSeen && !current && doc.preamble.empty()) {
            headerSeen = true;
            if (line == FileHeader) continue;
        }
        if (line.front() == '[' && line.back() == ']' && line.size() > 2) {
            // Sections of one key written twice are merged into the first.
            current = &doc.FindOrAdd(line.substr(1, line.size() - 2));
            continue;
        }
        Entry entry;
        std::optional<size_t> end = current ? ParseValueName(lines[i], entry.name) : std::nullopt;
        if (!end || *end >= lines[i].size() || lines[i][*end] != '=') {
            keep(lines[i]);
            continue;
        }
        entry.isValue = true;
        entry.data = lines[i].substr(*end + 1);
        entry.text = lines[i];
        // Long hex data goes on over lines that end with a backslash, as long as the next line
        // holds bytes: a stray backslash on the last line must not take in the next value.
        if (StartsWithNoCase(entry.data, "hex")) {
            while (i + 1 < lines.size() && TrimRight(entry.data).ends_with('\\') && ContinuesHex(lines[i + 1])) {
                ++i;
                entry.data += '\n' + lines[i];
                entry.text += '\n' + lines[i];
            }
        }
        current->Set(std::move(entry));
    }
    return doc;
}

std::string Serialize(const Document& doc) {
    std::string out = std::string(FileHeader) + "\n\n";
    for (const std::string& line : doc.preamble) out += line + '\n';
    if (!doc.preamble.empty()) out += '\n';
    for (const Section& s : doc.sections) {
        out += '[' + s.key + "]\n";
        for (const Entry& e : s.entries) out += e.text + '\n';
        out += '\n';
    }
    return out;
}

Entry DwordEntry(const std::string& name, uint32_t value) {
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", value);
    Entry e{true, name, std::string("dword:") + digits, {}};
    e.text = (name.empty() ? std::string("@") : '"' + EscapeName(name) + '"') + '=' + e.data;
    return e;
}

std::string ErrorText(int code) { return std::generic_category().message(code); }

// The file's bytes, or nothing when there is no file.
std::optional<std::string> ReadStoreFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw std::runtime_error("cannot read the registry file \"" + path + "\": " + ErrorText(errno));
    }
    std::string bytes;
    char buffer[8192];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            int code = errno;
            ::close(fd);
            throw std::runtime_error("cannot read the registry file \"" + path + "\": " + ErrorText(code));
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

} // namespace

struct RegistryKey::Impl {
    std::string folder;
    std::string file;
    std::string key; // HKEY_CURRENT_USER\...
    RegistryAccess access = RegistryAccess::Read;
    Document view;                // the file as read, with this key's changes
    std::vector<Entry> pending;   // values set and not written yet
    bool createPending = false;   // the key does not exist in the file yet

    Document Load() const {
        std::optional<std::string> bytes = ReadStoreFile(file);
        return bytes ? Parse(*bytes) : Document{};
    }

    void Save(const Document& doc) const {
        std::error_code ec;
        fs::create_directories(folder, ec);
        if (ec)
            throw std::runtime_error("cannot create the settings folder \"" + folder + "\": " + ec.message());
        WriteFileAtomically(file, Serialize(doc));
    }

    // Writes pending values into the freshest file, leaving everything else as it stands.
    void Commit(Document& doc) {
        Section& section = doc.FindOrAdd(key);
        for (const Entry& e : pending) section.Set(e);
        Save(doc);
        pending.clear();
        createPending = false;
        view = doc;
    }
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

RegistryKey::~RegistryKey() {
    try {
        Flush();
    } catch (const std::exception&) {
        // Nothing can be reported from here; callers who care flush first.
    }
}

RegistryDword RegistryKey::ReadDword(const std::string& name) const {
    Section* section = impl_->view.Find(impl_->key);
    Entry* entry = section ? section->Find(name) : nullptr;
    if (!entry) return {};
    std::optional<uint32_t> value = ParseDwordData(entry->data);
    if (!value) return {RegistryDword::Status::WrongType, 0};
    return {RegistryDword::Status::Found, *value};
}

bool RegistryKey::ValueExists(const std::string& name) const {
    Section* section = impl_->view.Find(impl_->key);
    return section && section->Find(name);
}

void RegistryKey::WriteDword(const std::string& name, uint32_t value) {
    if (impl_->access == RegistryAccess::Read)
        throw std::logic_error("registry key \"" + impl_->key + "\" is open for reading only");
    if (name.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("registry value name with a line break");
    Entry entry = DwordEntry(name, value);
    impl_->view.FindOrAdd(impl_->key).Set(entry);
    for (Entry& e : impl_->pending)
        if (EqualNoCase(e.name, name)) {
            e = std::move(entry);
            return;
        }
    impl_->pending.push_back(std::move(entry));
}

bool RegistryKey::DeleteValue(const std::string& name) {
    if (impl_->access == RegistryAccess::Read) return false;
    bool wasPending = false;
    for (auto it = impl_->pending.begin(); it != impl_->pending.end(); ++it)
        if (EqualNoCase(it->name, name)) {
            impl_->pending.erase(it);
            wasPending = true;
            break;
        }
    try {
        Document doc = impl_->Load();
        Section* section = doc.Find(impl_->key);
        bool inFile = section && section->Remove(name);
        if (!inFile && !wasPending) return false;
        impl_->Commit(doc);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void RegistryKey::Flush() {
    if (impl_->pending.empty() && !impl_->createPending) return;
    Document doc = impl_->Load();
    impl_->Commit(doc);
}

RegistryStore::RegistryStore() : folder_(DefaultFolder()) {}

RegistryStore::RegistryStore(std::string folder) : folder_(std::move(folder)) {}

std::string RegistryStore::Location() const { return (fs::path(folder_) / FileName).string(); }

const char* const RegistryStore::DefaultStoreText =
    "The settings are registry.reg in $FLAREWAVE_CONFIG_DIR, else in\n"
    "$XDG_CONFIG_HOME/Flarewave, else in ~/.config/Flarewave.\n";

std::string RegistryStore::DefaultFolder() {
    const char* value = std::getenv("FLAREWAVE_CONFIG_DIR");
    if (value && *value) return value;
    // Relative XDG paths are to be ignored.
    value = std::getenv("XDG_CONFIG_HOME");
    if (value && value[0] == '/') return (fs::path(value) / "Flarewave").string();
    std::string home;
    value = std::getenv("HOME");
    if (value && *value) {
        home = value;
    } else {
        long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
        std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
            found->pw_dir)
            home = found->pw_dir;
    }
    if (home.empty()) return {};
    return (fs::path(home) / ".config" / "Flarewave").string();
}

std::unique_ptr<RegistryKey> RegistryStore::Open(const std::string& keyPath, RegistryAccess access) const {
    if (keyPath.empty() || keyPath.front() == '\\' || keyPath.find_first_of("[]\r\n") != std::string::npos)
        throw std::invalid_argument("invalid registry key path \"" + keyPath + "\"");
    if (folder_.empty()) {
        if (access != RegistryAccess::WriteCreate) return nullptr;
        throw std::runtime_error("no folder for the settings: neither HOME nor FLAREWAVE_CONFIG_DIR is set");
    }
    auto impl = std::make_unique<RegistryKey::Impl>();
    impl->folder = folder_;
    impl->file = Location();
    impl->key = std::string(RootKey) + '\\' + keyPath;
    impl->access = access;
    impl->view = impl->Load();
    if (!impl->view.Find(impl->key)) {
        if (access != RegistryAccess::WriteCreate) return nullptr;
        impl->view.FindOrAdd(impl->key);
        impl->createPending = true;
    }
    return std::unique_ptr<RegistryKey>(new RegistryKey(std::move(impl)));
}

} // namespace fw
