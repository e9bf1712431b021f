// What the stack tests add to the shared TIFF files: handle counting, a
// scoped HOME and stand-in host message handlers.
#pragma once

#include <tiffio.h>

#include <atomic>
#include <cstdarg>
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

// Sets an environment variable (HOME, say) for one test and puts the old
// value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (had_) {
            setenv(name_, saved_.c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

struct ScopedHome : ScopedVariable {
    explicit ScopedHome(const std::string& home) : ScopedVariable("HOME", home) {}
};

// libtiff message handlers that stand for a host library's own, installed
// process-wide for the owner's lifetime: they count the messages that reach
// them. restore() puts the handlers they replaced back and tells whether
// these were still in place, all four of them.
class HostHandlers {
public:
    HostHandlers()
        : warning_(TIFFSetWarningHandler(count)),
          error_(TIFFSetErrorHandler(count)),
          warningExt_(TIFFSetWarningHandlerExt(countExt)),
          errorExt_(TIFFSetErrorHandlerExt(countExt)) {
        seen() = 0;
    }
    ~HostHandlers() {
        if (!restored_) restore();
    }
    HostHandlers(const HostHandlers&) = delete;
    HostHandlers& operator=(const HostHandlers&) = delete;

    int messages() const { return seen(); }

    bool restore() {
        restored_ = true;
        const bool errorExt = TIFFSetErrorHandlerExt(errorExt_) == countExt;
        const bool warningExt = TIFFSetWarningHandlerExt(warningExt_) == countExt;
        const bool error = TIFFSetErrorHandler(error_) == count;
        const bool warning = TIFFSetWarningHandler(warning_) == count;
        return errorExt && warningExt && error && warning;
    }

private:
    static std::atomic<int>& seen() {
        static std::atomic<int> messages{0};
        return messages;
    }
    static void count(const char*, const char*, va_list) { ++seen(); }
    static void countExt(thandle_t, const char*, const char*, va_list) { ++seen(); }

    TIFFErrorHandler warning_;
    TIFFErrorHandler error_;
    TIFFErrorHandlerExt warningExt_;
    TIFFErrorHandlerExt errorExt_;
    bool restored_ = false;
};

}  // namespace tiff_fixtures
