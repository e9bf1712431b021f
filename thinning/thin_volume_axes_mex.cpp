// B = thin_volume_axes(A, order): thin_volume of a logical array whose axes
// hold the volume's rows, columns and slices in another order, read in
// place: the Python package's volkit._thin_volume_axes, with which
// volkit.thin_volume thins a C-ordered array or a (z, y, x) stack without a
// reordered copy. Not a MATLAB function.
//
// A is logical with at most three dimensions (missing ones are 1, so a
// single slice is a volume); order holds three doubles, a permutation of 0,
// 1 and 2: order(k+1) is the dimension of A that holds the volume's rows
// (k = 0), columns (k = 1) and slices (k = 2). B is the M-by-N-by-P skeleton
// in column-major order, the bits thin_volume gives for that volume.
#include <cstdint>

#include "gateway.hpp"
#include "mex.h"
#include "thin_volume_mex.hpp"
#include "volkit/thinning/thinning.hpp"

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("thin_volume", [&](const volkit::Gateway& gw) {
        gw.check_counts(nrhs, 2, "thin_volume_axes takes a logical array and the order of its axes.", nlhs, 1,
                        "thin_volume_axes has exactly one output, the skeleton.");
        const mxArray* input = prhs[0];
        if (mxGetNumberOfDimensions(input) > 3) gw.fail("not3D", "The input matrix must be 3D!");
        if (!mxIsLogical(input)) gw.fail("notLogical", "The input matrix must be logical!");
        const double* order = gw.doubles(prhs[1], 2, "order", 3);
        int axis[3];
        bool taken[3] = {false, false, false};
        for (int k = 0; k < 3; ++k) {
            const double given = order[k];
            const bool valid = given == 0 || given == 1 || given == 2;
            if (!valid || taken[static_cast<int>(given)]) {
                gw.fail("badAxes", "Input 2 (order) must be a permutation of 0, 1 and 2.");
            }
            axis[k] = static_cast<int>(given);
            taken[axis[k]] = true;
        }

        size_t stored[3] = {1, 1, 1};
        const mwSize* input_dims = mxGetDimensions(input);
        for (mwSize d = 0; d < mxGetNumberOfDimensions(input); ++d) stored[d] = static_cast<size_t>(input_dims[d]);
        const int32_t M = gw.count32(stored[axis[0]], 1, "A", "rows");
        const int32_t N = gw.count32(stored[axis[1]], 1, "A", "columns");
        const int32_t P = gw.count32(stored[axis[2]], 1, "A", "slices");
        const int64_t stored_strides[3] = {1, static_cast<int64_t>(stored[0]),
                                           static_cast<int64_t>(stored[0]) * static_cast<int64_t>(stored[1])};
        const int64_t strides[3] = {stored_strides[axis[0]], stored_strides[axis[1]], stored_strides[axis[2]]};
        // Axes already in column-major order take thin_volume's own path,
        // which writes only the object's voxels of the zero-filled output.
        const bool column_major = axis[0] == 0 && axis[1] == 1 && axis[2] == 2;
        volkit::thin_to_output(gw, plhs[0], M, N, P, [&](unsigned char* output) {
            const auto* voxels = static_cast<const unsigned char*>(mxGetData(input));
            if (column_major) {
                volkit::thin_volume_into(voxels, output, M, N, P);
            } else {
                volkit::thin_volume_strided_into(voxels, strides, output, M, N, P);
            }
        });
    });
}
