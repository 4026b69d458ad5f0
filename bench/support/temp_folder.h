#pragma once

// A folder of the benchmark's own files under the system's temporary folder, removed with all
// it holds when it goes, so that no exit leaves large files behind.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace parley::bench {

class TempFolder {
public:
    // A new folder named `prefix` and six random characters; ok() tells whether it was made.
    explicit TempFolder(const std::string& prefix) {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TempFolder() {
        if (path_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    [[nodiscard]] bool ok() const { return !path_.empty(); }
    [[nodiscard]] const std::string& path() const { return path_; }
    // The path of `name` in the folder.
    [[nodiscard]] std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

} // namespace parley::bench
