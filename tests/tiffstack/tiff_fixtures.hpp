// What the stack tests add to the shared TIFF files: handle counting and a
// scoped HOME.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tiff_stacks.hpp"

namespace tiff_fixtures {

// Open descriptors and memory maps of the file in this process.
inline int handlesOn(const std::string& path) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error) == path) ++count;
    }
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(path) != std::string::npos) ++count;
    }
    return count;
}

// Sets HOME for one test and puts the old value back.
class ScopedHome {
public:
    explicit ScopedHome(const std::string& home) {
        if (const char* old = std::getenv("HOME")) saved_ = old, had_ = true;
        setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        if (had_) {
            setenv("HOME", saved_.c_str(), 1);
        } else {
            unsetenv("HOME");
        }
    }

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace tiff_fixtures
