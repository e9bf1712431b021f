#include "tiff_open.hpp"

#include "system_access.hpp"

// libtiff 4.5 gave each handle its own message handlers.
#if TIFFLIB_VERSION >= 20221213 && !defined(VOLKIT_TIFF_PROCESS_HANDLERS)
#define VOLKIT_TIFF_HANDLE_HANDLERS 1
#else
#include <mutex>
#endif

void DummyHandler(const char*, const char*, va_list) {}

namespace volkit {
namespace {

// "m": libtiff reads the file instead of mapping it.
constexpr const char* kReadMode = "rm";

#ifdef VOLKIT_TIFF_HANDLE_HANDLERS

// Returning 1 keeps the message from libtiff's process-wide handlers.
int drop_message(TIFF*, void*, const char* module, const char* format, va_list arguments) {
    DummyHandler(module, format, arguments);
    return 1;
}

TIFF* open_silenced(int fd, const char* name) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, drop_message, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, drop_message, nullptr);
    TIFF* handle = TIFFFdOpenExt(fd, name, kReadMode, options);
    TIFFOpenOptionsFree(options);
    return handle;
}

void close_silenced(TIFF* handle) { TIFFClose(handle); }

#else

// The process-wide handlers are silenced while any handle is open. The
// first open saves the host's handlers and the last close puts them back,
// so probes on several threads never save each other's silence as the
// host's.
struct ProcessSilence {
    std::mutex lock;
    int depth = 0;
    TIFFErrorHandler warning = nullptr;
    TIFFErrorHandler error = nullptr;
    TIFFErrorHandlerExt warning_ext = nullptr;
    TIFFErrorHandlerExt error_ext = nullptr;

    void enter() {
        const std::lock_guard<std::mutex> held(lock);
        if (depth++ > 0) return;
        warning = TIFFSetWarningHandler(DummyHandler);
        error = TIFFSetErrorHandler(DummyHandler);
        warning_ext = TIFFSetWarningHandlerExt(nullptr);
        error_ext = TIFFSetErrorHandlerExt(nullptr);
    }

    void leave() {
        const std::lock_guard<std::mutex> held(lock);
        if (--depth > 0) return;
        TIFFSetErrorHandlerExt(error_ext);
        TIFFSetWarningHandlerExt(warning_ext);
        TIFFSetErrorHandler(error);
        TIFFSetWarningHandler(warning);
    }
};

ProcessSilence& process_silence() {
    static ProcessSilence silence;
    return silence;
}

// Marks the handles opened here, so that closing any other handle through
// a TiffHandle leaves the count alone.
constexpr const char* kSilencedMark = "volkit.silenced";

TIFF* open_silenced(int fd, const char* name) {
    process_silence().enter();
    TIFF* handle = TIFFFdOpen(fd, name, kReadMode);
    if (handle == nullptr) {
        process_silence().leave();
        return nullptr;
    }
    TIFFSetClientInfo(handle, &process_silence(), kSilencedMark);
    return handle;
}

void close_silenced(TIFF* handle) {
    const bool silenced = TIFFGetClientInfo(handle, kSilencedMark) != nullptr;
    TIFFClose(handle);
    if (silenced) process_silence().leave();
}

#endif

}  // namespace

void TiffCloser::operator()(TIFF* handle) const { close_silenced(handle); }

TiffHandle open_tiff_descriptor(int fd, const char* name) {
    if (fd == system::kNoFile) return TiffHandle();
    if (!system::is_regular_file(fd)) {
        system::close_file(fd);
        return TiffHandle();
    }
    TIFF* handle = open_silenced(fd, name);
    // A handle owns the descriptor (closing it closes the file); a failed
    // open leaves it to us.
    if (handle == nullptr) system::close_file(fd);
    return TiffHandle(handle);
}

}  // namespace volkit

volkit::TiffHandle openStackFile(const char* path) {
    return volkit::open_tiff_descriptor(volkit::system::open_for_reading(path), path);
}
