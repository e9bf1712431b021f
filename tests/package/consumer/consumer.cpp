// Calls two installed cores directly and an installed module through the
// installed embedded host, and links every function the installed headers
// of the cores declare; exits non-zero when a result is off.
#include <volkit/gaussian/derivs3.hpp>
#include <volkit/gaussian/gauss3.hpp>
#include <volkit/gaussian/gauss3_approx.hpp>
#include <volkit/gaussian/pair_blocks3.hpp>
#include <volkit/nanfill/nanfill.hpp>
#include <volkit/normality/adtest.hpp>
#include <volkit/offsets/offsets.hpp>
#include <volkit/thinning/thinning.hpp>
#include <volkit/tiffstack/stack_geometry.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "mexhost.hpp"

namespace {

using Entry = void (*)();
template <class Function>
Entry entry(Function* function) {
    return reinterpret_cast<Entry>(function);
}

// Every function of the installed headers, so that linking this program
// fails for one that no installed library defines.
volatile Entry linked[] = {
    entry(&gauss3_exponent), entry(&gauss3_eval_rows), entry(&gauss3_eval_approx_rows), entry(&accum_derivs3_rows),
    entry(&pair_blocks3_fill), entry(&fillNaN), entry(&volkit::contains_nan), entry(&compDouble),
    entry(&adtest_sorted_data), entry(&adtest), entry(&calcDiffMatrix), entry(&MatchesATemplate),
    entry(&markBoundaryInDirection), entry(&TransformNeighborhood), entry(&thinVolume), entry(&expandTilde),
    entry(&openStackFile), entry(&isImageJIm), entry(&imageJImGetZ), entry(&readStackGeometry),
};
void (volkit::TiffCloser::*volatile close_handle)(TIFF*) const = &volkit::TiffCloser::operator();

}  // namespace

int main() {
    int failures = 0;
    const auto check = [&failures](bool ok, const char* what) {
        std::printf("%s: %s\n", what, ok ? "ok" : "FAILED");
        failures += ok ? 0 : 1;
    };

    double x = 1, y = 0, z = 2, c[3] = {0, 0, 0}, sxy = 1, sz = 2, v = 0;
    gauss3_eval_rows(&x, &y, &z, c, &sxy, &sz, 1, &v);
    check(v == 0.36787944117144233, "gaussian core: exp(-1)");

    // A solid 3x3x3 block inside a 5x5x5 volume thins to its centre voxel.
    std::vector<unsigned char> volume(125, 0);
    for (int k = 1; k < 4; ++k)
        for (int j = 1; j < 4; ++j)
            for (int i = 1; i < 4; ++i) volume[i + 5 * j + 25 * k] = 1;
    thinVolume(volume.data(), 5, 5, 5);
    int left = 0;
    for (unsigned char voxel : volume) left += voxel;
    check(left == 1 && volume[62] == 1, "thinning core: one centre voxel");

    check(alphaVec[3] == 0.05 && ctable[7 * 3 + 3] == 0.752, "normality core: tables");
    check(!openStackFile("/nonexistent/stack.tif") && close_handle != nullptr, "tiffstack core: a missing file");
    bool all_linked = true;
    for (const Entry function : linked) all_linked = all_linked && function != nullptr;
    check(all_linked, "every declared function linked");

    const volkit::Module module(std::string(VOLKIT_TOOLBOX_DIR) + "/gauss3_eval.mexa64");
    const volkit::CallResult result =
        module.call(1, {volkit::Array::scalar(1), volkit::Array::scalar(0), volkit::Array::scalar(2),
                        volkit::Array::row({0, 0, 0}), volkit::Array::scalar(1), volkit::Array::scalar(2)});
    check(!result.failed && result.outputs.at(0).values() == std::vector<double>{0.36787944117144233},
          "mexhost: gauss3_eval module from the toolbox folder");
    return failures == 0 ? 0 : 1;
}
