// The thinning core's shared helpers and test hooks: packed neighbourhoods,
// the direction and orientation tables, and the drivers that the tests and
// benchmarks compare with thinVolume. Not installed.
#pragma once

#include <cstdint>
#include <vector>

#include "template_tables.hpp"
#include "templates.hpp"
#include "volkit/thinning/thinning.hpp"

namespace volkit {

// Steps (row, column, slice) of the 18 direction codes: 0..11 are the edge
// directions in subiteration order, 12..17 the face directions.
extern const int8_t kDirectionSteps[18][3];

// The two face direction codes marked in each subiteration.
extern const int8_t kSubiterationFaces[12][2];

// The orientation maps: destination position p of subiteration t takes
// source position kOrientationMaps[t][p].
extern const uint8_t kOrientationMaps[12][27];

// matches_template_bits(n) from two table reads instead of some ninety
// instructions: the deciding step of the thinning driver, which runs it for
// every candidate. The tables are generated from matches_template_bits, and
// a test compares the two over every neighbourhood.
inline bool matches_template_table(NeighborhoodBits n) {
    using namespace template_tables;
    constexpr NeighborhoodBits kLow = (NeighborhoodBits{1} << kSideBits) - 1;
    const NeighborhoodBits low = n & kLow;
    const uint64_t word = kAccepts[kFormOfHigh[(n >> (kSideBits + 1)) & kLow]][low / 64];
    return (n >> kSideBits) & (word >> (low % 64)) & 1;
}

// Linear offset of a direction code's neighbour in an M x N x P volume.
int64_t direction_offset(int code, int M, int N);

// The offsets of the 27 neighbours in storage order of the 3x3x3 block
// (rows fastest): entry 9a + 3b + c is (a-1)*M*N + (b-1)*M + (c-1). Each
// thinning fills its own table.
void fill_vol_neighbors(int64_t vol_neighbors[27], int M, int N);

// thinVolume as it runs on volumes of more than 2^32 voxels (64-bit list
// entries), for testing that path on small volumes.
void thin_volume_wide_indices(unsigned char* volume, int M, int N, int P, std::vector<int64_t>* pass_deletions);

// The straightforward driver: every subiteration marks by scanning the
// whole interior twice, tests every marked voxel and clears the marks by a
// pass over the whole volume. Same results as thinVolume, bit for bit; kept
// as its reference. Input bytes must be 0 or 1.
void thin_volume_reference(unsigned char* volume, int M, int N, int P, std::vector<int64_t>* pass_deletions = nullptr);

}  // namespace volkit
