// The registry store as the Windows registry under HKEY_CURRENT_USER.

#include "platform/registry.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <utility>

#include "platform/win32_error.h"

namespace fw {
namespace {

// Stores given a folder keep their keys here, one key per folder, away from the user's own.
constexpr const char* PrivateStoresKey = "Software\\Flarewave Test Stores\\";

// A stable key name for a folder (FNV-1a), short enough for any folder path.
std::string FolderKeyName(const std::string& folder) {
    // Changing this start value or the multiplier would give each folder a different key and
    // strand the values stored under the old one.
    unsigned long long hash = 14695981039346656037ull;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended into the hash.
    for (unsigned char c : folder) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    // Sixteen digits, zero-padded, and the terminator.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", hash);
    return digits;
}

} // namespace

// Owns the open handle; copying is disabled so that it is closed just once.
struct RegistryKey::Impl {
    HKEY handle = nullptr;
    std::string path; // for messages
    RegistryAccess access = RegistryAccess::Read;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        if (handle) RegCloseKey(handle);
    }
};

RegistryKey::RegistryKey(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it, which closes the handle.
RegistryKey::~RegistryKey() = default;

RegistryDword RegistryKey::ReadDword(const std::string& name) const {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    LONG rc = RegQueryValueExA(impl_->handle, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&data),
                               &size);
    if (rc == ERROR_FILE_NOT_FOUND) return {};
    // More data than four bytes: some other type.
    if (rc == ERROR_MORE_DATA) return {RegistryDword::Status::WrongType, 0};
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot read the registry value \"" + name + "\" of \"" + impl_->path +
                                 "\": " + Win32ErrorText(static_cast<unsigned long>(rc)));
    if (type != REG_DWORD || size != sizeof data) return {RegistryDword::Status::WrongType, 0};
    return {RegistryDword::Status::Found, static_cast<uint32_t>(data)};
}

bool RegistryKey::ValueExists(const std::string& name) const {
    // Without a data buffer the query only tests presence, so a value of any type counts; a failed
    // query counts as absent.
    return RegQueryValueExA(impl_->handle, name.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

void RegistryKey::WriteDword(const std::string& name, uint32_t value) {
    if (impl_->access == RegistryAccess::Read)
        throw std::logic_error("registry key \"" + impl_->path + "\" is open for reading only");
    DWORD data = value;
    LONG rc = RegSetValueExA(impl_->handle, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                             sizeof data);
    if (rc != ERROR_SUCCESS)
        throw std::runtime_error("cannot set the registry value \"" + name + "\" of \"" + impl_->path +
                                 "\": " + Win32ErrorText(static_cast<unsigned long>(rc)));
}

bool RegistryKey::DeleteValue(const std::string& name) {
    if (impl_->access == RegistryAccess::Read) return false;
    // A value that was not there and a deletion that failed both give false.
    return RegDeleteValueA(impl_->handle, name.c_str()) == ERROR_SUCCESS;
}

// The registry writes lazily on its own; RegFlushKey would only cost time.
void RegistryKey::Flush() {}

RegistryStore::RegistryStore() : folder_(DefaultFolder()) {}

RegistryStore::RegistryStore(std::string folder) : folder_(std::move(folder)) {}

std::string RegistryStore::Location() const {
    std::string location = "HKEY_CURRENT_USER";
    if (!folder_.empty()) location += '\\' + std::string(PrivateStoresKey) + FolderKeyName(folder_);
    return location;
}

const char* const RegistryStore::DefaultStoreText =
    "The settings are the registry key HKEY_CURRENT_USER\\Software\\Flarewave.\n";

std::string RegistryStore::DefaultFolder() {
    char buffer[MAX_PATH * 4];
    DWORD length = GetEnvironmentVariableA("FLAREWAVE_CONFIG_DIR", buffer, sizeof buffer);
    // Zero means unset or empty. When the buffer is too small, the call returns the size it needs,
    // so a length not below the buffer size means there is no usable text.
    if (length == 0 || length >= sizeof buffer) return {};
    return std::string(buffer, length);
}

std::unique_ptr<RegistryKey> RegistryStore::Open(const std::string& keyPath, RegistryAccess access) const {
    if (keyPath.empty() || keyPath.front() == '\\')
        throw std::invalid_argument("invalid registry key path \"" + keyPath + "\"");
    std::string path = keyPath;
    if (!folder_.empty()) path = PrivateStoresKey + FolderKeyName(folder_) + '\\' + keyPath;

    REGSAM rights = access == RegistryAccess::Read ? KEY_QUERY_VALUE : KEY_QUERY_VALUE | KEY_SET_VALUE;
    auto impl = std::make_unique<RegistryKey::Impl>();
    impl->path = "HKEY_CURRENT_USER\\" + path;
    impl->access = access;
    LONG rc;
    if (access == RegistryAccess::WriteCreate) {
        rc = RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, rights,
                             nullptr, &impl->handle, nullptr);
    } else {
        rc = RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, rights, &impl->handle);
        if (rc == ERROR_FILE_NOT_FOUND) return nullptr;
    }
    if (rc != ERROR_SUCCESS) {
        impl->handle = nullptr;
        throw std::runtime_error("cannot open the registry key \"" + impl->path + "\": " + Win32ErrorText(static_cast<unsigned long>(rc)));
    }
    return std::unique_ptr<RegistryKey>(new RegistryKey(std::move(impl)));
}

} // namespace fw
