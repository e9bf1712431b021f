// The little the probe asks of the operating system: opening, sizing and
// reading a file, environment variables and account home folders. One
// implementation per system, system_access_posix.cpp and
// system_access_windows.cpp, each compiling to nothing on the other; the
// rest of the probe is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace volkit::system {

// An open file as libtiff takes it (TIFFFdOpen, TIFFFileno): a POSIX file
// descriptor, or on Windows a file HANDLE held in an int as libtiff's
// Windows build holds it (only the low 32 bits of a handle are significant).
using FileId = int;
constexpr FileId kNoFile = -1;

// Opens the file at `path` (UTF-8) for reading without blocking, whatever it
// names (a FIFO, a device, a pipe); kNoFile when it cannot be opened.
FileId open_for_reading(const char* path);
// Whether `file` is a regular file: not a folder, device, pipe or socket.
bool is_regular_file(FileId file);
void close_file(FileId file);
// The size in bytes, 0 when it is not known.
uint64_t file_size(FileId file);
// Reads up to `bytes` bytes at `offset` into `buffer`; returns how many it
// read, 0 at the end of the file or on an error.
size_t read_at(FileId file, unsigned char* buffer, size_t bytes, uint64_t offset);

// The value of an environment variable (UTF-8), none when it is not set.
std::optional<std::string> environment_variable(const std::string& name);
// The home folder that the system's account database gives `user`, or the
// calling user when `user` is empty; none when there is no such user or no
// such database (Windows).
std::optional<std::string> account_home(const std::string& user);

// How paths are written where the probe runs: "~" and $NAME, or "~" and
// %NAME% (see path_expansion.hpp).
enum class PathStyle { kPosix, kWindows };
#ifdef _WIN32
constexpr PathStyle kPathStyle = PathStyle::kWindows;
#else
constexpr PathStyle kPathStyle = PathStyle::kPosix;
#endif

}  // namespace volkit::system
