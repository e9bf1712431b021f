// The probe's system access on Windows (system_access.hpp).
#ifdef _WIN32

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "system_access.hpp"
#include "windows_api.hpp"

namespace volkit::system {
namespace {

HANDLE handle_of(FileId file) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)); }

// Empty when `text` is not valid UTF-8 (or too long for the API).
std::wstring wide(const std::string& text) {
    if (text.empty() || text.size() > INT_MAX) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), length);
    return out;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int size = static_cast<int>(text.size());
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string();
    std::string out(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
    return out;
}

}  // namespace

// Other programs may go on reading, writing, renaming or deleting the file
// while it is open here. Without FILE_FLAG_BACKUP_SEMANTICS a folder does not
// open at all; a device or pipe that does is refused by is_regular_file before
// anything is read. A pipe's server cannot act as the caller
// (SECURITY_ANONYMOUS), and a file moved to offline storage is not recalled.
FileId open_for_reading(const char* path) {
    const std::wstring name = wide(path);
    if (name.empty()) return kNoFile;
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_NO_RECALL | SECURITY_SQOS_PRESENT |
                                       SECURITY_ANONYMOUS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return kNoFile;
    return static_cast<FileId>(reinterpret_cast<intptr_t>(handle));
}

bool is_regular_file(FileId file) {
    if (file == kNoFile || GetFileType(handle_of(file)) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    return GetFileInformationByHandle(handle_of(file), &information) != 0 &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void close_file(FileId file) { CloseHandle(handle_of(file)); }

uint64_t file_size(FileId file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_of(file), &size) != 0 && size.QuadPart > 0 ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// A read at an offset given with the call, as pread: libtiff seeks before
// each read of its own, so where this leaves the file pointer is no matter.
size_t read_at(FileId file, unsigned char* buffer, size_t bytes, uint64_t offset) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    const auto wanted = static_cast<DWORD>(std::min<size_t>(bytes, MAXDWORD));
    if (ReadFile(handle_of(file), buffer, wanted, &got, &at) == 0) return 0;
    return got;
}

std::optional<std::string> environment_variable(const std::string& name) {
    const std::wstring wide_name = wide(name);
    if (wide_name.empty()) return std::nullopt;
    std::vector<wchar_t> value(256);
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
            return std::string();  // set, and empty
        }
        // Too small a buffer gives the size it needs, the NUL included.
        if (length < value.size()) return utf8(std::wstring(value.data(), length));
        value.resize(length);
    }
}

std::optional<std::string> account_home(const std::string&) { return std::nullopt; }

}  // namespace volkit::system

#endif  // _WIN32
