// Volume thinning: the deletion test, border marking, neighbourhood
// orientation and the thinning driver. Plain functions over byte volumes,
// callable without any host.
//
// A volume has M rows, N columns and P slices in column-major order: the
// voxel at (row r, column c, slice s) lies at r + c*M + s*M*N. Index
// arithmetic is 64-bit throughout, so volumes of 2^31 voxels and more work.
//
// Fixed interface names, spelt as users of the toolkit know them (global, no
// prefix): thinVolume, markBoundaryInDirection, TransformNeighborhood and
// MatchesATemplate.
#pragma once

#include <cstdint>
#include <vector>

// ---- Deletion templates -------------------------------------------------

// True when a voxel whose 27-byte neighbourhood (any nonzero byte is
// object), in reference orientation, may be deleted: the centre is object
// and one of the 14 templates matches. Reads the 27 bytes, writes nothing.
bool MatchesATemplate(bool (*neighborhood)[3][3]);

// ---- Marking and orientation --------------------------------------------

// Marks with 100 every interior voxel equal to 1 whose neighbour in the
// given direction (0..17) is 0. Returns false, marking nothing, for any
// other code.
bool markBoundaryInDirection(unsigned char* volume, int M, int N, int P, char code);

// Writes the neighbourhood `source` in the orientation of subiteration
// `code` (0..11) into `destination`; any other code writes nothing. The
// two buffers must be distinct. Always returns true.
bool TransformNeighborhood(bool (*source)[3][3], char code, bool (*destination)[3][3]);

// ---- Driver --------------------------------------------------------------

// Thins the object (nonzero bytes) of the volume in place, in passes of
// twelve directional subiterations, until a pass deletes nothing. On return
// the volume holds only 0 and 1; the outer layer is never changed. The work
// per subiteration grows with the object's border, not with the volume.
// When `pass_deletions` is given it receives the number of voxels deleted in
// each pass, the last (empty) pass included. Any number of thinnings may
// run at once on different volumes. On large volumes the first read, a
// subiteration's decisions, and the activation of its deleted voxels'
// neighbours are shared among OpenMP's threads (omp_get_max_threads()) in
// chunks that each thread takes as it comes free; the result is the same
// for any thread count. Besides the volume it keeps
// lists of voxel indices (4 bytes each, 8 for volumes of more than 2^32
// voxels): the active voxels, a subiteration's deletions and newly active
// voxels, and the object voxels of the outer layer, none longer than the
// number of object voxels and in practice about the number of border voxels;
// it throws std::bad_alloc when they cannot grow.
void thinVolume(unsigned char* volume, int M, int N, int P, std::vector<int64_t>* pass_deletions = nullptr);

namespace volkit {

// thinVolume on a copy: thins the object of `input` into `output`, which
// must hold M*N*P zero bytes (as a freshly allocated host array does) and
// receives the skeleton. Only the output bytes of the input's object voxels
// are written, so a sparse volume costs one read of the input plus work in
// proportion to its object: untouched output pages are never faulted in.
void thin_volume_into(const unsigned char* input, unsigned char* output, int M, int N, int P,
                      std::vector<int64_t>* pass_deletions = nullptr);

// thinVolume of a volume read through strides: the voxel at (row r, column
// c, slice s) of `input` lies at r*strides[0] + c*strides[1] + s*strides[2]
// (in bytes, nonnegative), so a volume held with its axes in another order
// (a stack of pages stored slice, row, column, with columns adjacent) is
// thinned as the M-by-N-by-P column-major volume without a reordered copy
// of its own. `output` (M*N*P bytes, any contents) receives the input's
// object as 0 and 1 in column-major order, read tile by tile so that
// neither side is walked across the caches, and is then thinned in place.
void thin_volume_strided_into(const unsigned char* input, const int64_t strides[3], unsigned char* output, int M,
                              int N, int P, std::vector<int64_t>* pass_deletions = nullptr);

}  // namespace volkit

