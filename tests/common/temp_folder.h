#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace fwtest {

class TempFolder {
public:
    explicit TempFolder(const std::string& prefix = "fw-test-") {
        std::random_device random;
        for (;;) {
            path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(random()));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_.string(); }
    const std::filesystem::path& Dir() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // A file of these bytes in the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return *this / name;
    }
    // A copy of that file in the folder, over any file of the name; its path.
    std::string Copy(const std::filesystem::path& from, const std::string& name) const {
        std::filesystem::copy_file(from, path_ / name, std::filesystem::copy_options::overwrite_existing);
        return *this / name;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace fwtest
