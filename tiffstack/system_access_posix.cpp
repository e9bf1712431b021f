// The probe's system access on POSIX systems (system_access.hpp).
#ifndef _WIN32

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "system_access.hpp"

namespace volkit::system {
namespace {

// passwd entries beyond this are not home folders worth waiting for.
constexpr size_t kMaxPasswdBuffer = size_t{1} << 20;

}  // namespace

// O_NONBLOCK: opening a FIFO without a writer, or a device, never stalls.
FileId open_for_reading(const char* path) { return open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }

bool is_regular_file(FileId file) {
    struct stat status {};
    // A negative descriptor skips fstat; folders, FIFOs and devices give false.
    return file >= 0 && fstat(file, &status) == 0 && S_ISREG(status.st_mode);
}

void close_file(FileId file) { close(file); }

uint64_t file_size(FileId file) {
    struct stat status {};
    // A failed fstat and an empty file both give 0, the "not known" size.
    return fstat(file, &status) == 0 && status.st_size > 0 ? static_cast<uint64_t>(status.st_size) : 0;
}

size_t read_at(FileId file, unsigned char* buffer, size_t bytes, uint64_t offset) {
    for (;;) {
        // pread leaves the descriptor's file offset unchanged. A call interrupted by a signal is
        // retried, while an error and end of file both give 0.
        const ssize_t got = pread(file, buffer, bytes, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
}

std::optional<std::string> environment_variable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> account_home(const std::string& user) {
    const long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system sets no limit, so 1024 bytes are tried first.
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        // An empty user looks up the calling user's entry by its uid.
        const int status = user.empty()
                               ? getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)
                               : getpwnam_r(user.c_str(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the buffer was too small, so it doubles, for example 1024, 2048 and so on
        // up to 1048576. ERANGE beyond that returns none.
        if (status == ERANGE && buffer.size() < kMaxPasswdBuffer) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user gives status 0 with found still null.
        if (status != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
        return std::string(entry.pw_dir);
    }
}

}  // namespace volkit::system

#endif  // !_WIN32
