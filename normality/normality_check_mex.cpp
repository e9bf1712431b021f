// d = normality_check(x, mu, sigma, alpha, ad_case): Anderson–Darling test of
// the sample x, taken in storage order as already sorted, against N(mu, sigma^2).
#include <cstdint>

#include "gateway.hpp"
#include "mex.h"
#include "volkit/normality/adtest.hpp"

MEX_FILE_REQUIRED_API_VERSION(0x2019B, 0)

namespace {

// ad_case is given as a double and truncated toward zero. NaN and values whose
// truncation leaves the 32-bit range become -1, which the core rejects with
// its own message.
int32_t test_case_from(double value) {
    if (value > -2147483649.0 && value < 2147483648.0) return static_cast<int32_t>(value);
    return -1;
}

// The identifier's mnemonic of each parameter error of the core.
const char* parameter_mnemonic(volkit::AdtestParameter parameter) {
    switch (parameter) {
        case volkit::AdtestParameter::kAdCase:
            return "badCase";
        case volkit::AdtestParameter::kAlpha:
            return "badAlpha";
        case volkit::AdtestParameter::kCount:
            return "negativeCount";
    }
    return "error";
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
    volkit::run_gateway("normality_check", [&](const volkit::Gateway& gw) {
        gw.check_counts(nrhs, 5, "Five input required.", nlhs, 1, "One output required.");
        const volkit::Column x = gw.all_elements(prhs[0], 1, "x");
        const double mu = gw.scalar(prhs[1], 2, "mu");
        const double sigma = gw.scalar(prhs[2], 3, "sigma");
        const double alpha = gw.scalar(prhs[3], 4, "alpha");
        const int32_t ad_case = test_case_from(gw.scalar(prhs[4], 5, "adCase"));

        bool reject;
        try {
            reject = adtest_sorted_data(x.data, x.rows, mu, sigma, alpha, ad_case);
        } catch (const volkit::AdtestParameterError& error) {
            // The core's parameter errors reach the caller with their own messages.
            gw.fail(parameter_mnemonic(error.parameter()), error.what());
        }
        plhs[0] = mxCreateDoubleScalar(reject ? 1.0 : 0.0);
    });
}
