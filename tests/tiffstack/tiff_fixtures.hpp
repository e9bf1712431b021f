// What the stack tests add to the shared TIFF files: handle counting, scoped
// environment variables and stand-in host message handlers.
#pragma once

#include <tiffio.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tiff_stacks.hpp"
#ifdef _WIN32
#include "windows_api.hpp"
#endif

namespace tiff_fixtures {

#ifdef _WIN32

// Whether the file is open in this process (1) or not (0): the probe lets
// others share the file, so a handle of its own still open keeps an
// exclusive open from succeeding.
inline int handles_on(const std::string& path) {
    const HANDLE exclusive = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (exclusive != INVALID_HANDLE_VALUE) {
        CloseHandle(exclusive);
        return 0;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION ? 1 : 0;
}

inline void set_variable(const char* name, const std::string& value) { _putenv_s(name, value.c_str()); }
inline void unset_variable(const char* name) { _putenv_s(name, ""); }

// The variable the home folder "~" comes from.
constexpr const char* kHomeVariable = "USERPROFILE";

#else

// Open descriptors and memory maps of the file in this process.
inline int handles_on(const std::string& path) {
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

inline void set_variable(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }
inline void unset_variable(const char* name) { unsetenv(name); }

constexpr const char* kHomeVariable = "HOME";

#endif

// Sets an environment variable (HOME, say) for one test and puts the old
// value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old, had_ = true;
        set_variable(name, value);
    }
    ~ScopedVariable() {
        if (had_) {
            set_variable(name_, saved_);
        } else {
            unset_variable(name_);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::string saved_;
    bool had_ = false;
};

// The home folder that "~" stands for, for one test.
struct ScopedHome : ScopedVariable {
    explicit ScopedHome(const std::string& home) : ScopedVariable(kHomeVariable, home) {}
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
          warning_ext_(TIFFSetWarningHandlerExt(count_ext)),
          error_ext_(TIFFSetErrorHandlerExt(count_ext)) {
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
        const bool error_ext = TIFFSetErrorHandlerExt(error_ext_) == count_ext;
        const bool warning_ext = TIFFSetWarningHandlerExt(warning_ext_) == count_ext;
        const bool error = TIFFSetErrorHandler(error_) == count;
        const bool warning = TIFFSetWarningHandler(warning_) == count;
        return error_ext && warning_ext && error && warning;
    }

private:
    static std::atomic<int>& seen() {
        static std::atomic<int> messages{0};
        return messages;
    }
    static void count(const char*, const char*, va_list) { ++seen(); }
    static void count_ext(thandle_t, const char*, const char*, va_list) { ++seen(); }

    TIFFErrorHandler warning_;
    TIFFErrorHandler error_;
    TIFFErrorHandlerExt warning_ext_;
    TIFFErrorHandlerExt error_ext_;
    bool restored_ = false;
};

}  // namespace tiff_fixtures
