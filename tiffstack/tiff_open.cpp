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
int dropMessage(TIFF*, void*, const char* module, const char* format, va_list arguments) {
    DummyHandler(module, format, arguments);
    return 1;
}

TIFF* openSilenced(int fd, const char* name) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return nullptr;
    TIFFOpenOptionsSetErrorHandlerExtR(options, dropMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, dropMessage, nullptr);
    TIFF* handle = TIFFFdOpenExt(fd, name, kReadMode, options);
    TIFFOpenOptionsFree(options);
    return handle;
}

void closeSilenced(TIFF* handle) { TIFFClose(handle); }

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
    TIFFErrorHandlerExt warningExt = nullptr;
    TIFFErrorHandlerExt errorExt = nullptr;

    void enter() {
        const std::lock_guard<std::mutex> held(lock);
        if (depth++ > 0) return;
        warning = TIFFSetWarningHandler(DummyHandler);
        error = TIFFSetErrorHandler(DummyHandler);
        warningExt = TIFFSetWarningHandlerExt(nullptr);
        errorExt = TIFFSetErrorHandlerExt(nullptr);
    }

    void leave() {
        const std::lock_guard<std::mutex> held(lock);
        if (--depth > 0) return;
        TIFFSetErrorHandlerExt(errorExt);
        TIFFSetWarningHandlerExt(warningExt);
        TIFFSetErrorHandler(error);
        TIFFSetWarningHandler(warning);
    }
};

ProcessSilence& processSilence() {
    static ProcessSilence silence;
    return silence;
}

// Marks the handles opened here, so that closing any other handle through
// a TiffHandle leaves the count alone.
constexpr const char* kSilencedMark = "volkit.silenced";

TIFF* openSilenced(int fd, const char* name) {
    processSilence().enter();
    TIFF* handle = TIFFFdOpen(fd, name, kReadMode);
    if (handle == nullptr) {
        processSilence().leave();
        return nullptr;
    }
    TIFFSetClientInfo(handle, &processSilence(), kSilencedMark);
    return handle;
}

void closeSilenced(TIFF* handle) {
    const bool silenced = TIFFGetClientInfo(handle, kSilencedMark) != nullptr;
    TIFFClose(handle);
    if (silenced) processSilence().leave();
}

#endif

}  // namespace

void TiffCloser::operator()(TIFF* handle) const { closeSilenced(handle); }

TiffHandle openTiffDescriptor(int fd, const char* name) {
    if (fd == system::kNoFile) return TiffHandle();
    if (!system::isRegularFile(fd)) {
        system::closeFile(fd);
        return TiffHandle();
    }
    TIFF* handle = openSilenced(fd, name);
    // A handle owns the descriptor (closing it closes the file); a failed
    // open leaves it to us.
    if (handle == nullptr) system::closeFile(fd);
    return TiffHandle(handle);
}

}  // namespace volkit

volkit::TiffHandle openStackFile(const char* path) {
    return volkit::openTiffDescriptor(volkit::system::openForReading(path), path);
}
