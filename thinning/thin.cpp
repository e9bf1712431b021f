// The thinning driver. Instead of scanning the whole interior several times
// per subiteration, it keeps a list of active voxels: object voxels with a
// background face neighbour whose neighbourhood changed within the last
// twelve subiterations. A voxel that has been tested in all twelve
// orientations since its neighbourhood last changed gets the same answers
// again, so it leaves the list until a neighbour is deleted. Decisions of a
// subiteration are all taken before any deletion is applied, as the
// straightforward driver does with its marks, so both give the same volume.
//
// The same fact lets the decisions of a subiteration run on several threads
// with the same bits: the list is cut into chunks, which the threads of a
// WorkTeam take as they come free, and nothing in the volume changes while
// they decide (they only read it), so which thread decides a voxel, and in
// which order, cannot change any answer. The deletions are applied after
// every chunk is decided. Making the neighbours of deleted voxels active is
// shared by disjoint ranges of the volume, and what it produces (the bytes,
// and the list in storage order) does not depend on where the ranges are
// cut. The same holds for the first read of the volume, shared by slices
// (seed_active_list). Chunks and ranges depend only on the list lengths,
// never on the number of threads. Each subiteration's decisions stop at a
// chunk when the caller's cancellation flag rises (cancellation.hpp).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "streaming.hpp"
#include "thinning_internal.hpp"
#include "cancellation.hpp"
#include "work_team.hpp"

namespace volkit {
namespace {

// Working byte of a voxel during thinning: 0 is background; any object voxel
// has kObject set. Other bits: in the active list, outer layer (never
// deleted), and the stamp: the subiteration, modulo 12, in which the voxel
// last became active. It then stays in the list for the next twelve
// subiterations, one in each orientation: it leaves after the decision of
// the subiteration that carries its stamp again. Stamps change only between
// subiterations, so deciding never writes to the volume.
constexpr unsigned char kObject = 1;
constexpr unsigned char kInList = 2;
constexpr unsigned char kOuterLayer = 4;
constexpr int kStampShift = 3;
inline unsigned char activated_in(int t) { return static_cast<unsigned char>(kObject | kInList | t << kStampShift); }
inline int stamp_of(unsigned char v) { return v >> kStampShift; }
// The seeded voxels count as activated just before subiteration 0.
constexpr int kSeedStamp = 11;

// Gathering reads each of the nine rows of the 3x3x3 block (three voxels
// along the first dimension) with one 32-bit load, turns it into three bits,
// and maps each 9-bit plane (one slice step) straight into the reference
// orientation of the subiteration through a table. Object bytes always have
// bit 0 set, background bytes are 0.

// The four bytes at p as a little-endian word (byte k in bits 8k to 8k + 7),
// on either byte order.
inline uint32_t load_little_endian32(const unsigned char* p) {
    uint32_t w;
    std::memcpy(&w, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap32(w);
#endif
    return w;
}

inline uint64_t load_little_endian64(const unsigned char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    return w;
}

inline void store_little_endian64(unsigned char* p, uint64_t w) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    std::memcpy(p, &w, 8);
}

// The plane of the three rows at p - M, p and p + M (each from row -1 on):
// plane bit 3(2 - i) + b is the voxel at row step i - 1 of row b. Each row
// is read with one load, `lead` bytes before p: 0, or 1 where a load at p
// could pass the volume's end. The masked rows hold bit 8(i + lead) + b, and
// one multiply adds three shifted copies of them whose bits 16 + 8 lead to
// 24 + 8 lead are the plane with no carry from the others (checked over all
// 512 planes when this was chosen, and by the drivers' tests since).
template <int kLead>
inline uint32_t plane_at(const unsigned char* p, int64_t M) {
    constexpr uint64_t kObjectBits = uint64_t{0x010101} << (8 * kLead);
    const uint64_t rows = (load_little_endian32(p - kLead - M) & kObjectBits) |
                          (load_little_endian32(p - kLead) & kObjectBits) << 1 |
                          (load_little_endian32(p - kLead + M) & kObjectBits) << 2;
    constexpr uint64_t kGather = 1 + (uint64_t{1} << 11) + (uint64_t{1} << 22);
    return static_cast<uint32_t>((rows * kGather) >> (16 + 8 * kLead)) & 0x1FFu;
}

// For each orientation and slice step a, the reference-orientation bits of
// every 9-bit plane: plane bit 3(2 - i) + b is the voxel at row step i - 1,
// column step b - 1.
struct OrientedPlanes {
    NeighborhoodBits bits[12][3][512];

    OrientedPlanes() {
        for (int t = 0; t < 12; ++t) {
            for (int a = 0; a < 3; ++a) {
                for (int plane = 0; plane < 512; ++plane) {
                    NeighborhoodBits out = 0;
                    for (int p = 0; p < 27; ++p) {
                        const int q = kOrientationMaps[t][p];  // gathered position 9i + 3j + k
                        const int i = q / 9, j = q / 3 % 3, k = q % 3;
                        if (k == a && ((plane >> (3 * (2 - i) + j)) & 1)) out |= NeighborhoodBits{1} << p;
                    }
                    bits[t][a][plane] = out;
                }
            }
        }
    }
};

// Constant once built; shared by every thinning.
const OrientedPlanes& oriented_planes() {
    static const OrientedPlanes planes;
    return planes;
}

// The neighbourhood of the voxel at x in the orientation given by planes.
inline NeighborhoodBits gather(const unsigned char* x, int64_t M, int64_t S, const NeighborhoodBits (*planes)[512]) {
    // Row -1 of slices -1, 0 and +1: the loads in slice +1 start a byte
    // early, so that none passes the end of the volume (slice 0 alike).
    return planes[0][plane_at<0>(x - S - 1, M)] | planes[1][plane_at<1>(x - 1, M)] |
           planes[2][plane_at<1>(x + S - 1, M)];
}

// Asks for the nine rows of the 3x3x3 block around x ahead of a gather or
// an activation there. List entries are far apart in a large volume, so
// without this each of their rows waits for memory in turn. (Always
// inlined, as are its callers: GCC takes a call to a function that holds
// only prefetches for one without effect, and drops it.)
VOLKIT_ALWAYS_INLINE void prefetch_block(const unsigned char* x, int64_t M, int64_t S) {
    for (const unsigned char* slice : {x - S, x, x + S}) {
        prefetch_line(slice - M);
        prefetch_line(slice);
        prefetch_line(slice + M);
    }
}

// How many list entries ahead of its gather a block is asked for.
constexpr size_t kPrefetchAhead = 12;

// Bit k set when byte k of w (little-endian) is nonzero.
inline uint64_t nonzero_bytes8(uint64_t w) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t high = (((w & kLow7) + kLow7) | w) & ~kLow7;  // bit 8k + 7: byte k nonzero
    return ((high >> 7) * 0x0102040810204080u) >> 56;
}

// Bit k set when p[k] is nonzero, for the `count` (at most 64) bytes at p.
inline uint64_t nonzero_bytes(const unsigned char* p, int64_t count) {
    if (count == 64) {
        uint64_t w[8];
        for (int k = 0; k < 8; ++k) w[k] = load_little_endian64(p + 8 * k);
        // Most blocks are background: a cheap test first.
        if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) return 0;
        uint64_t mask = 0;
        for (int k = 0; k < 8; ++k) mask |= nonzero_bytes8(w[k]) << 8 * k;
        return mask;
    }
    uint64_t mask = 0;
    for (int64_t k = 0; k < count; ++k) mask |= uint64_t{p[k] != 0} << k;
    return mask;
}

// The position of the lowest set bit of a nonzero m (de Bruijn sequence:
// portable, and no branch).
inline int lowest_bit(uint64_t m) {
    static constexpr unsigned char kPositions[64] = {0,  1,  48, 2,  57, 49, 28, 3,  61, 58, 50, 42, 38, 29, 17, 4,
                                                     62, 55, 59, 36, 53, 51, 43, 22, 45, 39, 33, 30, 24, 18, 12, 5,
                                                     63, 47, 56, 27, 60, 41, 37, 16, 54, 35, 52, 21, 44, 32, 23, 11,
                                                     46, 26, 40, 15, 34, 20, 31, 10, 25, 14, 19, 9,  13, 8,  7,  6};
    return kPositions[((m & (~m + 1)) * 0x03F79D71B4CB0A89u) >> 58];
}

// A run of up to 64 rows of one column that holds object voxels: rows r to
// r + count - 1 of column j (column j % N of slice j / N), and the mask of
// its object voxels.
struct SeedBlock {
    int64_t j, r, count;
    uint64_t objects;
};

// Writes the working byte of each object voxel of a block into `volume`:
// outer-layer voxels tagged (and listed in `outer`), interior voxels with a
// background face neighbour active (and listed in `active`), others object.
// Their face neighbours are read as masks of the rows beside them, so each
// object voxel costs a few bit operations and no branch on its neighbours.
template <class Index>
void seed_block(const unsigned char* source, unsigned char* volume, int64_t M, int64_t N, int64_t P,
                const SeedBlock& block, std::vector<Index>& active, std::vector<Index>& outer) {
    const int64_t s = block.j / N, c = block.j % N, r = block.r, count = block.count;
    const int64_t first = block.j * M + r;  // the block's first voxel
    const unsigned char* in = source + first;
    unsigned char* out = volume + first;
    // Voxels of the outer layer, and those whose six face neighbours are
    // all object (rows r - 1 and r + count lie in the volume: the column is
    // interior).
    uint64_t edge = ~uint64_t{0}, surrounded = 0;
    if (s > 0 && s < P - 1 && c > 0 && c < N - 1) {
        const int64_t slice = M * N;
        edge = (r == 0 ? uint64_t{1} : 0) | (r + count == M ? uint64_t{1} << (count - 1) : 0);
        const uint64_t below = block.objects << 1 | uint64_t{in[-1] != 0};
        const uint64_t above = block.objects >> 1 | uint64_t{in[count] != 0} << (count - 1);
        surrounded = below & above & nonzero_bytes(in - M, count) & nonzero_bytes(in + M, count) &
                     nonzero_bytes(in - slice, count) & nonzero_bytes(in + slice, count);
    }
    for (uint64_t objects = block.objects; objects != 0; objects &= objects - 1) {
        const int k = lowest_bit(objects);
        const uint64_t bit = uint64_t{1} << k;
        if (edge & bit) {
            out[k] = kObject | kOuterLayer;
            outer.push_back(static_cast<Index>(first + k));
        } else if (surrounded & bit) {
            out[k] = kObject;
        } else {
            out[k] = activated_in(kSeedStamp);
            active.push_back(static_cast<Index>(first + k));
        }
    }
}

// Blocks found ahead of the one being seeded. Object voxels are sparse, so
// each block's neighbour rows in the slices beside it, and its output
// bytes, are far from anything read lately: they are asked for when the
// block is found and used a few blocks later.
constexpr size_t kSeedAhead = 8;

// Seeds (seed_block) every object voxel of `source` in the columns (rows 0
// to M - 1 of one column and slice) first..last - 1, column j being column
// j % N of slice j / N, in storage order. The bytes of background voxels are
// neither read nor written in `volume`, which must hold 0 there: either
// `volume` is `source` itself, or a zero-filled buffer whose untouched pages
// then cost nothing. Reading `source` once, 64 rows at a time (most of them
// background), is the only pass over the whole volume.
template <class Index>
void seed_columns(const unsigned char* source, unsigned char* volume, int64_t M, int64_t N, int64_t P, int64_t first,
                  int64_t last, std::vector<Index>& active, std::vector<Index>& outer) {
    const int64_t slice = M * N;
    SeedBlock pending[kSeedAhead];  // a ring of the blocks found and not seeded yet
    size_t found = 0, seeded = 0;
    for (int64_t j = first; j < last; ++j) {
        const unsigned char* in = source + j * M;
        for (int64_t r = 0; r < M; r += 64) {
            const int64_t count = std::min<int64_t>(64, M - r);
            const uint64_t objects = nonzero_bytes(in + r, count);
            if (objects == 0) continue;
            if (found - seeded == kSeedAhead)
                seed_block(source, volume, M, N, P, pending[seeded++ % kSeedAhead], active, outer);
            pending[found++ % kSeedAhead] = SeedBlock{j, r, count, objects};
            const int64_t at = j * M + r;
            prefetch_line(source + at - slice);
            prefetch_line(source + at + slice);
            prefetch_line(volume + at);
        }
    }
    while (seeded < found) seed_block(source, volume, M, N, P, pending[seeded++ % kSeedAhead], active, outer);
}

// The two face directions of each subiteration, the neighbours that
// reference positions +j (16) and -k (12) are gathered from. A gathered
// position 9i + 3j + k (i along rows) sits at table entry 9k + 3j + i.
inline void fill_face_directions(const int64_t (&vol_neighbors)[27], int64_t (&faces)[12][2]) {
    for (int t = 0; t < 12; ++t) {
        for (int f = 0; f < 2; ++f) {
            const int q = kOrientationMaps[t][f == 0 ? 16 : 12];
            faces[t][f] = vol_neighbors[9 * (q % 3) + 3 * (q / 3 % 3) + q / 9];
        }
    }
}

// True when the active voxel x is deleted in the subiteration of the given
// orientation. Candidates have a background neighbour at +j or -k of the
// reference orientation, that is in one of the two face directions of the
// subiteration. Reads only the object bit of each byte.
inline bool deletable(const unsigned char* voxel, int64_t M, int64_t S, const NeighborhoodBits (*orientation)[512],
                      int64_t towards_j, int64_t towards_minus_k) {
    return (voxel[towards_j] == 0 || voxel[towards_minus_k] == 0) &&
           matches_template_table(gather(voxel, M, S, orientation));
}

// Asks for the blocks of the first entries of [first, last), which a walk
// through it reads before prefetch_ahead's requests for them could arrive.
template <class Iterator>
VOLKIT_ALWAYS_INLINE void prefetch_first(const unsigned char* volume, Iterator first, Iterator last, int64_t M,
                                         int64_t S) {
    for (Iterator entry = first; entry != last && entry - first < static_cast<ptrdiff_t>(kPrefetchAhead); ++entry) {
        prefetch_block(volume + *entry, M, S);
    }
}

// Asks for the block of the entry kPrefetchAhead after `entry`, if it is
// before `last`.
template <class Iterator>
VOLKIT_ALWAYS_INLINE void prefetch_ahead(const unsigned char* volume, Iterator entry, Iterator last, int64_t M,
                                         int64_t S) {
    if (last - entry > static_cast<ptrdiff_t>(kPrefetchAhead)) prefetch_block(volume + entry[kPrefetchAhead], M, S);
}

// List entries per chunk of a subiteration's decisions: enough that a chunk
// outlasts the misses before its prefetches pay off, few enough that the
// last chunks of a step keep every thread busy.
constexpr size_t kChunkEntries = 8192;

// The outputs of a step's chunks. They are kept from one step to the next,
// so their lists keep their memory; `used` of them belong to the current
// step. (Returning memory to the system and asking for it again costs a
// page fault, and the clearing of the page, per page.)
template <class Chunk>
class ChunkOutputs {
public:
    // Makes room for `count` chunks; the others are kept for later steps.
    void use(size_t count) {
        if (chunks_.size() < count) chunks_.resize(count);
        used_ = count;
    }
    size_t size() const { return used_; }
    Chunk& operator[](size_t c) { return chunks_[c]; }
    const Chunk& operator[](size_t c) const { return chunks_[c]; }
    Chunk* begin() { return chunks_.data(); }
    Chunk* end() { return chunks_.data() + used_; }
    const Chunk* begin() const { return chunks_.data(); }
    const Chunk* end() const { return chunks_.data() + used_; }

private:
    std::vector<Chunk> chunks_;
    size_t used_ = 0;
};

// What one chunk of a subiteration's decisions gives. Chunks that threads
// fill at the same time sit on cache lines of their own: a list append
// writes its vector's end, and a line that two threads write in turn goes
// back and forth between their caches.
template <class Index>
struct alignas(kCacheLine) DecidedChunk {
    size_t begin = 0, kept = 0;  // the chunk's survivors: `kept` entries from `begin`
    std::vector<Index> deleted, expired;
};

// Decides the `entries` voxels of a list chunk, t the orientation: moves
// those that match a deletion template to `deleted`, those whose stamp is t
// to `expired`, and keeps the others, in order, at the front of the chunk.
// Returns how many it keeps. (Parameters by value: the compiler keeps them
// in registers across the list appends.)
template <class Index>
size_t decide_chunk(const unsigned char* volume, int64_t M, int64_t S, int t,
                    const NeighborhoodBits (*orientation)[512], int64_t towards_j, int64_t towards_minus_k,
                    Index* chunk, size_t entries, std::vector<Index>& deleted, std::vector<Index>& expired) {
    size_t stay = 0;
    Index* const end = chunk + entries;
    prefetch_first(volume, chunk, end, M, S);
    for (size_t i = 0; i < entries; ++i) {
        prefetch_ahead(volume, chunk + i, end, M, S);
        const Index x = chunk[i];
        const unsigned char* voxel = volume + x;
        if (deletable(voxel, M, S, orientation, towards_j, towards_minus_k)) {
            deleted.push_back(x);
        } else if (stamp_of(*voxel) == t) {
            expired.push_back(x);
        } else {
            chunk[stay++] = x;
        }
    }
    return stay;
}

// One subiteration's decisions, t its orientation. The list is cut into
// contiguous chunks; each moves the voxels that match a deletion template
// to its deletion list and those whose stamp is t to its expiry list (both
// in list order), and keeps the others at the front of its part of the
// list; the chunks' survivors are then closed up, so the list stays in
// order. Nothing in the volume changes while the chunks run.
template <class Index>
void decide_deletions(WorkTeam& team, const CancelCheck& cancel, const unsigned char* volume, int64_t M, int64_t S, int t,
                      const NeighborhoodBits (*orientation)[512], int64_t towards_j, int64_t towards_minus_k,
                      std::vector<Index>& active, ChunkOutputs<DecidedChunk<Index>>& chunks) {
    const size_t entries = active.size();
    const size_t count = std::clamp<size_t>(entries / kChunkEntries, 1, WorkTeam::kMaxChunks);
    chunks.use(count);
    Index* const list = active.data();
    team.run(static_cast<uint32_t>(count), [&](uint32_t c) {
        cancel.poll();  // the first subiterations of a large volume take long
        DecidedChunk<Index>& chunk = chunks[c];
        chunk.deleted.clear();
        chunk.expired.clear();
        chunk.begin = entries * c / count;
        chunk.kept = decide_chunk(volume, M, S, t, orientation, towards_j, towards_minus_k, list + chunk.begin,
                                  entries * (c + 1) / count - chunk.begin, chunk.deleted, chunk.expired);
    });
    size_t to = 0;
    for (const DecidedChunk<Index>& chunk : chunks) {
        std::copy(active.begin() + chunk.begin, active.begin() + chunk.begin + chunk.kept, active.begin() + to);
        to += chunk.kept;
    }
    active.resize(to);
}

// Bit 0 of every byte of a word.
constexpr uint64_t kByteOnes = 0x0101010101010101u;

// The longest run of deletions along a row that is activated as one: its
// rows and their two neighbours fill an 8-byte word.
constexpr ptrdiff_t kRunVoxels = 6;

// Stamps the interior object voxels among bytes lead..lead+width-1 of the
// 8-byte word at q (index first) active with `fresh`, and lists those not in
// the list yet. Bit 0 of each byte is its object bit, bit 1 its list bit,
// bit 2 its outer layer bit; the word's other bytes are left as they are.
template <class Index>
inline void activate_row(unsigned char* q, int lead, int width, unsigned char fresh, Index first,
                         std::vector<Index>& added) {
    const uint64_t w = load_little_endian64(q);
    const uint64_t live = w & ~(w >> 2) & (kByteOnes >> (8 * (8 - width)) << (8 * lead));
    if (live == 0) return;
    store_little_endian64(q, (w & ~(live * 0xFFu)) | live * fresh);
    const uint64_t newcomers = live & ~(w >> 1);
    for (int k = lead; k < lead + width; ++k) {
        if ((newcomers >> 8 * k) & 1) added.push_back(static_cast<Index>(first + k));
    }
}

// Stamps the voxel at y active like activate_row, one byte at a time.
template <class Index>
inline void activate_voxel(unsigned char* volume, int64_t y, unsigned char fresh, std::vector<Index>& added) {
    const unsigned char v = volume[y];
    if (v == 0 || (v & kOuterLayer)) return;
    if (!(v & kInList)) added.push_back(static_cast<Index>(y));
    volume[y] = fresh;
}

// Sorts `list`, whose entries are distinct, ascending, a digit at a time
// from the lowest (LSD radix sort): a few linear passes instead of
// std::sort's comparisons, whose branches go either way. Distinct entries
// have one sorted order, however it is reached. `scratch` is its buffer.
template <class Index>
void sort_entries(std::vector<Index>& list, std::vector<Index>& scratch) {
    constexpr int kDigitBits = 11;  // the counters stay in the L1 cache
    constexpr size_t kDigits = size_t{1} << kDigitBits;
    if (list.size() < kDigits / 8) {  // a short list: comparisons win
        std::sort(list.begin(), list.end());
        return;
    }
    const auto bounds = std::minmax_element(list.begin(), list.end());
    const Index low = *bounds.first;
    const uint64_t span = *bounds.second - low;
    scratch.resize(list.size());
    for (int shift = 0; shift == 0 || (shift < 64 && (span >> shift) != 0); shift += kDigitBits) {
        size_t starts[kDigits + 1] = {};
        for (const Index v : list) ++starts[((v - low) >> shift & (kDigits - 1)) + 1];
        for (size_t d = 1; d <= kDigits; ++d) starts[d] += starts[d - 1];
        for (const Index v : list) scratch[starts[(v - low) >> shift & (kDigits - 1)]++] = v;
        list.swap(scratch);
    }
}

// Deletions per chunk of their activation (each costs about four
// decisions).
constexpr size_t kChunkDeletions = 4096;

// The least span of voxel indices of an activation chunk, in reaches (the
// distance to a voxel's farthest neighbour, one slice and a row): a chunk
// also reads the deletions within a reach beyond each end of its range, so
// in a dense volume, where a slice holds many chunks' worth of deletions,
// narrower chunks would each go over several times the deletions they own.
constexpr int64_t kChunkReaches = 8;

// One chunk of a subiteration's activation: the voxels it adds to the list,
// sorted, and sort_entries' buffer (on cache lines of its own, as a
// DecidedChunk).
template <class Index>
struct alignas(kCacheLine) ActivatedChunk {
    std::vector<Index> added, scratch;
};

// Applies a subiteration's decisions, t its orientation: the expired voxels
// (`expired`, in storage order) leave the list, the deleted ones
// (`deletions`, in storage order) become
// background, and every interior object neighbour of a deleted voxel is
// stamped active from t; each chunk's share of those not in the list yet
// goes, sorted, to its `added`. All deletions are applied before any
// neighbour is looked at, so no voxel deleted now is activated.
//
// The chunks are ranges of voxel indices, cut at deletions. In a first step
// each applies the expiries and deletions in its own range; in a second it
// reads and writes only the bytes of its own range, taking every deletion
// within `reach` of it (some are taken by two chunks, each for its own
// side). So no byte is written by two chunks, none is read while another
// chunk writes it, and the chunks' sorted lists, put one after the other,
// are in storage order.
template <class Index>
void delete_and_activate(WorkTeam& team, unsigned char* volume, const int64_t (&vol_neighbors)[27], int64_t M,
                         int64_t S, int t, const std::vector<Index>& deletions, const std::vector<Index>& expired,
                         ChunkOutputs<ActivatedChunk<Index>>& chunks) {
    const unsigned char fresh = activated_in(t);
    const int64_t reach = vol_neighbors[26];  // S + M + 1: the farthest neighbour
    const size_t n = deletions.size();
    const int64_t span = n == 0 ? 0 : static_cast<int64_t>(deletions.back() - deletions.front());
    const size_t count =
        std::clamp<size_t>(std::min<size_t>(n / kChunkDeletions, static_cast<size_t>(span / (kChunkReaches * reach))),
                           1, WorkTeam::kMaxChunks);
    chunks.use(count);
    // Chunk c's range of voxel indices is [low(c), low(c + 1)), the first
    // from the lowest index and the last to the highest.
    const auto low = [&](size_t c) { return static_cast<int64_t>(deletions[n * c / count]); };
    // The entries of a list in storage order that lie in chunk c's range.
    const auto in_range = [&](const std::vector<Index>& list, size_t c) {
        return std::make_pair(
            c == 0 ? list.begin() : std::lower_bound(list.begin(), list.end(), static_cast<Index>(low(c))),
            c + 1 == count ? list.end() : std::lower_bound(list.begin(), list.end(), static_cast<Index>(low(c + 1))));
    };
    team.run(static_cast<uint32_t>(count), [&](uint32_t c) {
        // Scattered single-byte writes, each likely a cache miss: shared
        // like the activation.
        const auto expired_here = in_range(expired, c);
        for (auto x = expired_here.first; x != expired_here.second; ++x) volume[*x] = kObject;
        // The deletions are far apart in a large sparse volume, so each write
        // waits for memory: the blocks that activation reads next are asked
        // for here, ahead of the writes, and are in the caches for the next
        // step.
        const auto deleted_here = in_range(deletions, c);
        prefetch_first(volume, deleted_here.first, deleted_here.second, M, S);
        for (auto x = deleted_here.first; x != deleted_here.second; ++x) {
            prefetch_ahead(volume, x, deleted_here.second, M, S);
            volume[*x] = 0;
        }
    });
    // Every deletion is applied before any neighbour is looked at.
    team.run(static_cast<uint32_t>(count), [&](uint32_t c) {
        std::vector<Index>& added = chunks[c].added;
        added.clear();
        const int64_t from = c == 0 ? INT64_MIN : low(c), to = c + 1 == count ? INT64_MAX : low(c + 1);
        // The deletions within reach of [from, to).
        const auto first =
            c == 0 ? deletions.begin() : std::lower_bound(deletions.begin(), deletions.end(), from - reach);
        const auto last =
            c + 1 == count ? deletions.end() : std::upper_bound(deletions.begin(), deletions.end(), to + reach);
        prefetch_first(volume, first, last, M, S);
        for (auto deleted = first; deleted != last; ++deleted) {
            prefetch_ahead(volume, deleted, last, M, S);
            const int64_t x = *deleted;
            // A run of deletions along a row shares its rows' words: up
            // to kRunVoxels of them, whose rows span at most 8 bytes.
            ptrdiff_t run = 1;
            while (run < kRunVoxels && run < last - deleted && static_cast<int64_t>(deleted[run]) == x + run) ++run;
            // The nine rows of the run's block, each in one 8-byte word
            // where that word lies in the range: the lower slices' rows in
            // the word that starts with them, the upper slice's in the word
            // that ends with them, which stays inside the volume. Rows
            // near the range's ends go a byte at a time, their bytes
            // outside it left to the chunk whose range holds them.
            const int width = static_cast<int>(run) + 2;
            for (int a = 0; a < 3; ++a) {
                for (int b = 0; b < 3; ++b) {
                    const int64_t row = x + vol_neighbors[9 * a + 3 * b];
                    const int lead = a == 2 ? 8 - width : 0;
                    const int64_t word = row - lead;
                    if (word >= from && word + 8 <= to) {
                        activate_row(volume + word, lead, width, fresh, static_cast<Index>(word), added);
                    } else {
                        for (int64_t y = std::max(row, from); y < std::min(row + width, to); ++y) {
                            activate_voxel(volume, y, fresh, added);
                        }
                    }
                }
            }
            deleted += run - 1;
        }
        sort_entries(added, chunks[c].scratch);
    });
}

// Merges the chunks' added voxels (sorted, and in storage order one chunk
// after the other) into `active`, which is in storage order too: each
// subiteration then walks the volume forwards instead of jumping around it.
// Merged from the back, in place, on one thread: it only moves entries, and
// threads merging into a second buffer took longer (the buffer's writes
// cost more than the moves they share).
template <class Index>
void merge_into_list(std::vector<Index>& active, const ChunkOutputs<ActivatedChunk<Index>>& chunks) {
    size_t from = active.size(), to = from;
    for (const ActivatedChunk<Index>& chunk : chunks) to += chunk.added.size();
    active.resize(to);
    for (size_t k = chunks.size(); k-- > 0;) {
        const std::vector<Index>& added = chunks[k].added;
        for (size_t take = added.size(); take > 0;) {
            if (from > 0 && active[from - 1] > added[take - 1]) {
                active[--to] = active[--from];
            } else {
                active[--to] = added[--take];
            }
        }
    }
}

// Volume bytes from which a thinning runs on several threads: reading a
// large volume, and the first writes to a fresh output's pages, go faster
// on several cores than on one.
constexpr int64_t kParallelBytes = int64_t{1} << 20;

// The most parts seeding cuts a volume into: enough for the threads to
// finish together.
constexpr int64_t kSeedParts = 16;

// Seeds the lists from the whole volume (seed_columns), by parts of at
// least two whole slices, in two steps: first every slice of each part but
// its last, then the last ones. A slice reads only its own bytes and those
// of the slices next to it, and a step never writes a slice that another
// part reads in it, so no byte is read and written at the same time, even
// in place (where a voxel's byte is also another's neighbour; seeding
// changes no byte's zeroness, so every read sees what the input held). The
// parts' lists, put one after the other, are in storage order whatever the
// parts.
template <class Index>
void seed_active_list(WorkTeam& team, const unsigned char* source, unsigned char* volume, int64_t M, int64_t N,
                      int64_t P, std::vector<Index>& active, std::vector<Index>& outer) {
    const int64_t parts = team.threads() > 1 ? std::max<int64_t>(1, std::min(kSeedParts, P / 2)) : 1;
    // Each part's active and outer lists from each step.
    std::vector<std::vector<Index>> lists(4 * static_cast<size_t>(parts));
    for (int last_slices = 0; last_slices < 2; ++last_slices) {
        team.run(static_cast<uint32_t>(parts), [&](uint32_t part) {
            const int64_t first = P * part / parts, last = P * (part + 1) / parts - 1;  // the part's last slice
            std::vector<Index>* to = &lists[4 * static_cast<size_t>(part) + 2 * last_slices];
            const int64_t begin_slice = last_slices ? last : first, end_slice = last_slices ? last + 1 : last;
            seed_columns(source, volume, M, N, P, begin_slice * N, end_slice * N, to[0], to[1]);
        });
    }
    active = std::move(lists[0]);
    outer = std::move(lists[1]);
    for (size_t list = 2; list < lists.size(); list += 2) {
        active.insert(active.end(), lists[list].begin(), lists[list].end());
        outer.insert(outer.end(), lists[list + 1].begin(), lists[list + 1].end());
    }
}

template <class Index>
void thin_active(const unsigned char* source, unsigned char* volume, int64_t M, int64_t N, int64_t P,
                 std::vector<int64_t>* pass_deletions) {
    int64_t vol_neighbors[27];
    fill_vol_neighbors(vol_neighbors, static_cast<int>(M), static_cast<int>(N));
    const OrientedPlanes& planes = oriented_planes();
    const int64_t S = M * N;
    int64_t faces[12][2];
    fill_face_directions(vol_neighbors, faces);

    std::vector<Index> active, outer, deletions, expired;
    ChunkOutputs<DecidedChunk<Index>> decided;
    ChunkOutputs<ActivatedChunk<Index>> activated;
    std::vector<int64_t> per_pass;
    const CancelCheck cancel;
    WorkTeam::with_threads(M * N * P >= kParallelBytes ? WorkTeam::default_threads() : 1, [&](WorkTeam& team) {
        seed_active_list(team, source, volume, M, N, P, active, outer);
        for (int64_t subiteration = 0; !active.empty(); ++subiteration) {
            const int t = static_cast<int>(subiteration % 12);
            decide_deletions(team, cancel, volume, M, S, t, planes.bits[t], faces[t][0], faces[t][1], active, decided);
            // The chunks' lists one after the other, in storage order: one
            // search per activation chunk finds its share of each.
            deletions.clear();
            expired.clear();
            for (const DecidedChunk<Index>& chunk : decided) {
                deletions.insert(deletions.end(), chunk.deleted.begin(), chunk.deleted.end());
                expired.insert(expired.end(), chunk.expired.begin(), chunk.expired.end());
            }
            delete_and_activate(team, volume, vol_neighbors, M, S, t, deletions, expired, activated);
            if (deletions.empty()) continue;
            merge_into_list(active, activated);
            const size_t pass = static_cast<size_t>(subiteration / 12);
            if (per_pass.size() <= pass) per_pass.resize(pass + 1, 0);
            per_pass[pass] += static_cast<int64_t>(deletions.size());
        }
    });

    for (const Index x : outer) volume[x] = 1;
    if (pass_deletions) {
        // The last pass is the one that finds nothing to delete.
        per_pass.push_back(0);
        *pass_deletions = std::move(per_pass);
    }
}

// Thins source's object into volume (source itself, or zero-filled), with
// 32-bit list entries wherever they suffice: they halve the lists' memory.
void thin_into(const unsigned char* source, unsigned char* volume, int M, int N, int P, bool wide,
               std::vector<int64_t>* pass_deletions) {
    if (M <= 0 || N <= 0 || P <= 0) {
        if (pass_deletions) pass_deletions->assign(1, 0);
        return;
    }
    const uint64_t voxels = uint64_t{static_cast<uint32_t>(M)} * static_cast<uint32_t>(N) * static_cast<uint32_t>(P);
    if (!wide && voxels <= uint64_t{UINT32_MAX} + 1) {
        thin_active<uint32_t>(source, volume, M, N, P, pass_deletions);
    } else {
        thin_active<uint64_t>(source, volume, M, N, P, pass_deletions);
    }
}

}  // namespace

void thin_volume_into(const unsigned char* input, unsigned char* output, int M, int N, int P,
                      std::vector<int64_t>* pass_deletions) {
    thin_into(input, output, M, N, P, false, pass_deletions);
}

void thin_volume_strided_into(const unsigned char* input, const int64_t strides[3], unsigned char* output, int M,
                              int N, int P, std::vector<int64_t>* pass_deletions) {
    // Tiles of rows by columns: a tile's input rows and output columns both
    // stay in the first-level cache whichever axis of the input is adjacent.
    constexpr int kTile = 32;
    const int64_t rows = M, columns = N;
    for (int64_t s = 0; s < P; ++s) {
        const unsigned char* slice = input + s * strides[2];
        unsigned char* target = output + s * rows * columns;
        for (int64_t c0 = 0; c0 < columns; c0 += kTile) {
            const int64_t c1 = std::min<int64_t>(c0 + kTile, columns);
            for (int64_t r0 = 0; r0 < rows; r0 += kTile) {
                const int64_t r1 = std::min<int64_t>(r0 + kTile, rows);
                for (int64_t c = c0; c < c1; ++c) {
                    for (int64_t r = r0; r < r1; ++r) {
                        target[r + c * rows] = slice[r * strides[0] + c * strides[1]] != 0;
                    }
                }
            }
        }
    }
    thin_into(output, output, M, N, P, false, pass_deletions);
}

void thin_volume_wide_indices(unsigned char* volume, int M, int N, int P, std::vector<int64_t>* pass_deletions) {
    thin_into(volume, volume, M, N, P, true, pass_deletions);
}

}  // namespace volkit

void thinVolume(unsigned char* volume, int M, int N, int P, std::vector<int64_t>* pass_deletions) {
    volkit::thin_into(volume, volume, M, N, P, false, pass_deletions);
}
