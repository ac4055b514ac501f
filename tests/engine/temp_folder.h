/*
 * Gives a test its own directory under the system temp folder while a TempFolder object lives, and
 * reads files back byte for byte.
 */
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
            // create_directory returns false when the name is already taken, so a clash draws
            // another number; a real failure throws.
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~TempFolder() {
        std::error_code ec;
        // Passing an error_code keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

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
