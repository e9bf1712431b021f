// B = thin_volume(A): thins the object of a logical 3-D array.
#include "gateway.hpp"
#include "mex.h"
#include "thin_volume_mex.hpp"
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
        // The output, all false as created, is the working volume: thinning
        // leaves only 0 and 1 in it, the logical values, so no third
        // volume-sized buffer is needed, and only its object voxels are
        // written.
        volkit::thin_to_output(gw, plhs[0], M, N, P, [&](unsigned char* output) {
            volkit::thin_volume_into(static_cast<const unsigned char*>(mxGetData(input)), output, M, N, P);
        });
    });
}
