#pragma once
// Loading shared libraries and looking up their exports by name.

#include <memory>
#include <string>

namespace fw {

class DynamicLibrary {
public:
    // Loads the library at path; returns null and fills error when it cannot be loaded.
    static std::unique_ptr<DynamicLibrary> Open(const std::string& path, std::string* error = nullptr);
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Whether the library at path is loaded in this process, by anyone.
    static bool IsLoaded(const std::string& path);

    // The export of that name, or null.
    void* Symbol(const char* name) const;
    template <typename Fn> Fn Function(const char* name) const {
        return reinterpret_cast<Fn>(Symbol(name));
    }
    const std::string& Path() const { return path_; }

private:
    DynamicLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    void* handle_;
    std::string path_;
};

} // namespace fw
