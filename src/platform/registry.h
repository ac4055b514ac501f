#pragma once
// The registry store: the current user's keys with their 32-bit values.
//
// On Windows this is the registry under HKEY_CURRENT_USER. Elsewhere it is one text file in the
// REGEDIT4 form, "registry.reg" in the store's folder:
//
//   REGEDIT4
//
//   [HKEY_CURRENT_USER\Software\Flarewave]
//   "Interval"=dword:0000000a
//
// Values of other types ("X"="text", hex:...), other keys, comments and lines that cannot be
// read are kept as they stand whenever the file is rewritten.

#include <cstdint>
#include <memory>
#include <string>

namespace fw {

enum class RegistryAccess {
    Read,        // query values; the key is not created
    QuerySet,    // query, set and delete values; the key is not created
    WriteCreate, // query, set and delete values; the key is created when missing
};

struct RegistryDword {
    enum class Status {
        Missing,  // no value of that name
        Found,    // value holds the number
        WrongType // the value exists but is not a 32-bit number
    };
    Status status = Status::Missing;
    uint32_t value = 0;
};

class RegistryStore;

// An open key; closed when destroyed.
class RegistryKey {
public:
    ~RegistryKey();
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    RegistryDword ReadDword(const std::string& name) const;
    bool ValueExists(const std::string& name) const;

    // Throws std::logic_error on a key opened for reading, std::runtime_error when the value
    // cannot be set. In the file store the value reaches the file at Flush or when the key
    // closes.
    void WriteDword(const std::string& name, uint32_t value);

    // True when the value existed and is gone, in the store itself and not only in this key.
    bool DeleteValue(const std::string& name);

    // Makes every value set so far durable; throws std::runtime_error on failure. Closing the
    // key flushes too, but cannot report a failure.
    void Flush();

private:
    struct Impl;
    explicit RegistryKey(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    friend class RegistryStore;
};

class RegistryStore {
public:
    // The current user's store. $FLAREWAVE_CONFIG_DIR names its folder when set, so test runs
    // never touch the user's settings.
    RegistryStore();
    // The store kept in folder. On Windows the keys then live below a private key of
    // HKEY_CURRENT_USER derived from folder instead of the user's own.
    explicit RegistryStore(std::string folder);

    // Key paths are relative to the current user, such as "Software\\Flarewave". Read and
    // QuerySet give null when the key does not exist; every other failure throws
    // std::runtime_error.
    std::unique_ptr<RegistryKey> Open(const std::string& keyPath, RegistryAccess access) const;

    // The folder given or found; empty for the user's own registry on Windows.
    const std::string& Folder() const { return folder_; }
    // Where the keys live, for messages: the file, or the registry path of the root key.
    std::string Location() const;

    static constexpr const char* FileName = "registry.reg";

    // $FLAREWAVE_CONFIG_DIR, else $XDG_CONFIG_HOME/Flarewave, else $HOME/.config/Flarewave
    // (the home folder of the password database when HOME is unset). Windows: only the first,
    // empty otherwise.
    static std::string DefaultFolder();
    // Where the user's settings are, in a usage text's words (a line of its own or two).
    static const char* const DefaultStoreText;

private:
    std::string folder_;
};

} // namespace fw
