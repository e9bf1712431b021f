// What the gateways of thin_volume and thin_volume_axes share: the output
// and the call of the core on it.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "gateway.hpp"
#include "mex.h"

namespace volkit {

// Creates the M-by-N-by-P logical output, all false, and has `thin` (given
// its bytes) write the skeleton into it; a volume too large to address or
// lists that cannot grow are errors.
template <class Thin>
void thin_to_output(const Gateway& gw, mxArray*& output, int32_t M, int32_t N, int32_t P, Thin&& thin) {
    const mwSize dims[3] = {static_cast<mwSize>(M), static_cast<mwSize>(N), static_cast<mwSize>(P)};
    output = mxCreateLogicalArray(3, dims);
    const uint64_t voxels = uint64_t{static_cast<uint32_t>(M)} * static_cast<uint32_t>(N) * static_cast<uint32_t>(P);
    if (voxels == 0) return;
    if (voxels > SIZE_MAX) gw.fail("tooLarge", "Input 1 (A) has more elements than this platform can address.");
    try {
        thin(static_cast<unsigned char*>(mxGetData(output)));
    } catch (const std::bad_alloc&) {
        gw.fail("outOfMemory", "Cannot allocate the candidate lists to thin " + std::to_string(voxels) +
                                   " voxels; free memory or thin a smaller volume.");
    }
}

}  // namespace volkit
