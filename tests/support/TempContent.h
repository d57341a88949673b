#pragma once
// A throw-away content folder for tests: write files, point an engine at it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace testing_support {

class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "cf-test-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) std::abort();
        _path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return _path; }
    /// Writes `text` to a file under the folder, creating sub-folders.
    void Write(const std::string& relative, const std::string& text) const {
        const auto p = _path / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    std::filesystem::path _path;
};

} // namespace testing_support
