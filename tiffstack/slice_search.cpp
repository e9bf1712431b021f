/*
 * Finds how many TIFF directories exist by searching over indices with an existence probe. The
 * search first steps up by powers of eight, then bisects the interval that is left.
 * countStackSlices supplies a DirectoryChain as the probe, so repeated probes cost a single
 * forward walk.
 */
#include "slice_search.hpp"

#include "directory_chain.hpp"

namespace volkit {

SliceCount search_slice_count(const std::function<bool(uint32_t)>& probe) {
    uint32_t lo = 0;      // exists: directory 0 always does
    uint32_t hi = 65535;  // nothing above exists: directory indices are 16-bit
    for (uint32_t index = 1; index <= 32768; index *= 8) {
        if (!probe(index)) {
            hi = index - 1;
            break;
        }
        lo = index;
    }
    while (lo != hi) {
        // Mid rounds up, so lo=8, hi=9 probes 9; rounding down would re-probe lo and never finish.
        const uint32_t mid = (lo + hi + 1) / 2;
        if (probe(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    SliceCount count;
    count.slices = uint64_t{lo} + 1;
    count.manySlices = count.slices > 32768;
    return count;
}

}  // namespace volkit

volkit::SliceCount countStackSlices(TIFF* handle) {
    volkit::DirectoryChain chain(TIFFFileno(handle));
    return volkit::search_slice_count([&chain](uint32_t index) { return chain.exists(index); });
}
