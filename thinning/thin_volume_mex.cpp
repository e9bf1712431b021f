// B = thin_volume(A): thins the object of a logical 3-D array.
#include <new>
#include <string>

#include "gateway.hpp"
#include "mex.h"
#include "volkit/thinning/thinning.hpp"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("thin_volume", [&](const volkit::Gateway& gw) {
        gw.check_counts(nrhs, 1, "This function accepts exactly 1 input argument - a binary 3D matrix!", nlhs, 1,
                        "This function has exactly 1 output argument - a binary 3D matrix!");
        const mxArray* input = prhs[0];
        if (mxGetNumberOfDimensions(input) != 3) gw.fail("not3D", "The input matrix must be 3D!");
        if (!mxIsLogical(input)) gw.fail("notLogical", "The input matrix must be logical!");

        const mwSize* dims = mxGetDimensions(input);
        const int32_t M = gw.count32(static_cast<size_t>(dims[0]), 1, "A", "rows");
        const int32_t N = gw.count32(static_cast<size_t>(dims[1]), 1, "A", "columns");
        const int32_t P = gw.count32(static_cast<size_t>(dims[2]), 1, "A", "slices");
        plhs[0] = mxCreateLogicalArray(3, dims);

        const uint64_t voxels =
            uint64_t{static_cast<uint32_t>(M)} * static_cast<uint32_t>(N) * static_cast<uint32_t>(P);
        if (voxels == 0) return;
        if (voxels > SIZE_MAX) gw.fail("tooLarge", "Input 1 (A) has more elements than this platform can address.");
        // The output, all false as created, is the working volume: thinning
        // leaves only 0 and 1 in it, the logical values, so no third
        // volume-sized buffer is needed, and only its object voxels are
        // written.
        try {
            volkit::thin_volume_into(static_cast<const unsigned char*>(mxGetData(input)),
                                     static_cast<unsigned char*>(mxGetData(plhs[0])), M, N, P);
        } catch (const std::bad_alloc&) {
            gw.fail("outOfMemory", "Cannot allocate the candidate lists to thin " + std::to_string(voxels) +
                                       " voxels; free memory or thin a smaller volume.");
        }
    });
}
