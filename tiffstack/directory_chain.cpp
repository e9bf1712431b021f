#include "directory_chain.hpp"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "system_access.hpp"

namespace volkit {
namespace {

uint64_t unsigned_at(const unsigned char* bytes, int count, bool little_endian) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
        const int at = little_endian ? count - 1 - i : i;
        value = (value << 8) | bytes[at];
    }
    return value;
}

}  // namespace

struct DirectoryChain::State {
    int fd = -1;
    uint64_t size = 0;  // when the walk began; links beyond it lead outside

    // One cached block of the file. A walk that goes on where the last
    // block ended (directories packed close together) reads ever larger
    // blocks, up to kGrowth base blocks, so that a long chain costs few
    // reads; any jump starts again from one base block.
    static constexpr uint64_t kGrowth = 16;
    uint64_t base_bytes = DirectoryChain::kBlockBytes;
    uint64_t read_bytes = DirectoryChain::kBlockBytes;
    std::vector<unsigned char> buffer;
    uint64_t block_start = UINT64_MAX;
    uint64_t block_size = 0;

    bool little_endian = true;
    bool big_tiff = false;

    uint32_t reached = 0;  // highest index known to exist
    uint64_t offset = 0;   // where directory `reached` starts
    bool ended = false;    // no directory beyond `reached`

    // Offsets walked so far. While they only grow, no link can lead back to
    // one; after the first step backwards every offset is looked up.
    std::vector<uint64_t> walked;
    std::unordered_set<uint64_t> seen;
    bool ascending = true;

    bool read(uint64_t at, uint64_t length, unsigned char* out) {
        if (at > size || length > size - at) return false;
        while (length > 0) {
            const bool cached = block_start != UINT64_MAX && at >= block_start && at - block_start < block_size;
            if (!cached && !load(at)) return false;
            const uint64_t within = at - block_start;
            const uint64_t piece = std::min<uint64_t>(length, block_size - within);
            std::memcpy(out, buffer.data() + within, piece);
            out += piece;
            at += piece;
            length -= piece;
        }
        return true;
    }

    // Reads the block that holds `at`. The file may hold less of it than it
    // did when the walk began, if it has shrunk since; false when it holds
    // nothing of it any more.
    bool load(uint64_t at) {
        const uint64_t start = at - at % base_bytes;
        const bool goes_on = block_start != UINT64_MAX && start == block_start + block_size;
        read_bytes = goes_on ? std::min(read_bytes * 2, base_bytes * kGrowth) : base_bytes;
        block_start = UINT64_MAX;
        const size_t wanted = static_cast<size_t>(std::min(read_bytes, size - start));
        if (buffer.size() < wanted) buffer.resize(wanted);
        size_t filled = 0;
        while (filled < wanted) {
            const size_t got = system::read_at(fd, buffer.data() + filled, wanted - filled, start + filled);
            if (got == 0) break;
            filled += got;
        }
        if (at - start >= filled) return false;
        block_start = start;
        block_size = filled;
        return true;
    }

    // Entry count and link of the directory at `at`: the offset of the next
    // directory, 0 when there is none or it cannot be read.
    uint64_t link_after(uint64_t at) {
        unsigned char bytes[8];
        const uint64_t count_bytes = big_tiff ? 8 : 2;
        const uint64_t entry_bytes = big_tiff ? 20 : 12;
        const uint64_t link_bytes = big_tiff ? 8 : 4;
        if (!read(at, count_bytes, bytes)) return 0;
        const uint64_t entries = unsigned_at(bytes, static_cast<int>(count_bytes), little_endian);
        if (entries > size / entry_bytes) return 0;
        const uint64_t link_at = at + count_bytes + entries * entry_bytes;
        if (link_at < at || !read(link_at, link_bytes, bytes)) return 0;
        return unsigned_at(bytes, static_cast<int>(link_bytes), little_endian);
    }

    // The header's first directory offset; false when the header is not one
    // of the two TIFF forms.
    bool read_header() {
        unsigned char header[16];
        if (!read(0, 8, header)) return false;
        if (header[0] == 'I' && header[1] == 'I') {
            little_endian = true;
        } else if (header[0] == 'M' && header[1] == 'M') {
            little_endian = false;
        } else {
            return false;
        }
        const uint64_t version = unsigned_at(header + 2, 2, little_endian);
        if (version == 42) {
            offset = unsigned_at(header + 4, 4, little_endian);
            return true;
        }
        if (version != 43 || !read(0, 16, header)) return false;
        big_tiff = true;
        offset = unsigned_at(header + 8, 8, little_endian);
        return true;
    }

    void advance() {
        const uint64_t next = link_after(offset);
        unsigned char probe[8];
        if (next == 0 || !read(next, big_tiff ? 8 : 2, probe) || revisits(next)) {
            ended = true;
            return;
        }
        offset = next;
        ++reached;
    }

    bool revisits(uint64_t next) {
        if (ascending && next > offset) {
            walked.push_back(next);
            return false;
        }
        if (ascending) {
            ascending = false;
            seen.insert(walked.begin(), walked.end());
            walked.clear();
            walked.shrink_to_fit();
        }
        return !seen.insert(next).second;
    }
};

DirectoryChain::DirectoryChain(int fd, size_t block_bytes) : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.fd = fd;
    s.base_bytes = std::max<size_t>(block_bytes, 1);
    s.read_bytes = s.base_bytes;
    s.size = system::file_size(fd);
    // Directory 0 is the one that opening made current, so it exists even
    // when the chain cannot be followed beyond it.
    s.ended = !s.read_header();
    s.walked.push_back(s.offset);
}

DirectoryChain::~DirectoryChain() = default;

bool DirectoryChain::exists(uint32_t index) {
    State& s = *state_;
    while (s.reached < index && !s.ended) s.advance();
    return index <= s.reached;
}

}  // namespace volkit
