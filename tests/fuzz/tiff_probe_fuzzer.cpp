// Fuzzes the TIFF stack probe with the bytes of a file: the directory chain
// on any bytes, and the whole probe (libtiff's open, the size tags, ImageJ's
// count, the slice search) on those that libtiff accepts. The file lives in
// memory (memfd) and is read through a descriptor, as a file on disk is.
//
// Besides the sanitizers' findings, an input fails when the block size the
// chain reads with changes its answer, or the probe gives an impossible
// geometry.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "stack_probe.hpp"

namespace {

// Each field crosses block borders with blocks this small.
constexpr size_t kTinyBlock = 7;

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "tiff_probe: %s\n", what);
        std::abort();
    }
}

volkit::SliceCount count_chain(int fd, size_t block_bytes) {
    volkit::DirectoryChain chain(fd, block_bytes);
    return volkit::search_slice_count([&chain](uint32_t index) { return chain.exists(index); });
}

int file_of(const uint8_t* data, size_t size) {
    const int fd = memfd_create("tiff_probe", MFD_CLOEXEC);
    require(fd >= 0, "memfd_create failed");
    for (size_t written = 0; written < size;) {
        const ssize_t put = write(fd, data + written, size - written);
        require(put > 0, "writing the input failed");
        written += static_cast<size_t>(put);
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = file_of(data, size);

    const volkit::SliceCount usual = count_chain(fd, volkit::DirectoryChain::kBlockBytes);
    const volkit::SliceCount tiny = count_chain(fd, kTinyBlock);
    require(usual.slices == tiny.slices && usual.manySlices == tiny.manySlices,
            "the block size changed the directory count");
    require(usual.slices >= 1 && usual.slices <= 65536, "directory count out of range");

    // The handle takes over a descriptor of its own.
    if (volkit::TiffHandle handle = volkit::open_tiff_descriptor(dup(fd), "fuzz input")) {
        const StackGeometry geometry = readStackGeometry(std::move(handle));
        // Never the saturated 9.2e18 of a count that does not fit.
        require(geometry.slices >= 1 && geometry.slices <= uint64_t{volkit::kMaxImageJCount},
                "slice count out of range");
        require(geometry.height <= UINT32_MAX && geometry.width <= UINT32_MAX, "sizes beyond their tags");
    }
    close(fd);
    return 0;
}
