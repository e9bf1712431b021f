// The chain of image directories of a TIFF file, read link by link.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace volkit {

// Whether image directories exist, by index, found by following the chain
// of directory links from the file header. Only each directory's entry count
// and link are read. The chain is walked forward once, however the indices
// are asked for, so any number of questions costs at most one walk over
// min(N, index + 1) directories. A link back to a directory seen before ends
// the chain, as a link that leads outside the file does.
//
// The file is read at given offsets (pread, or ReadFile with an offset), a
// block at a time (blocks grow while the directories lie close together),
// into a buffer of our own: nothing is mapped, so a file that another program shrinks or rewrites
// meanwhile can only end the chain early (the directories read so far
// count), never fault. The descriptor (TIFFFileno) stays the caller's.
class DirectoryChain {
public:
    // The first block read after a jump. One page: a typical directory
    // fits, and little is read in vain when directories lie far apart between
    // large images.
    static constexpr size_t kBlockBytes = 4096;

    explicit DirectoryChain(int fd, size_t block_bytes = kBlockBytes);
    ~DirectoryChain();
    DirectoryChain(const DirectoryChain&) = delete;
    DirectoryChain& operator=(const DirectoryChain&) = delete;

    bool exists(uint32_t index);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace volkit
