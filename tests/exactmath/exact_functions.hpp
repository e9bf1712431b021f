// The correctly rounded functions of the toolkit, each with its entry points
// and its MPFR reference: what the tests and the long run (exact_check) go
// through, the same way for every function.
#pragma once

#include <mpfr.h>

#include <cstdint>

#include "exact_erf.hpp"
#include "exact_exp.hpp"
#include "exact_log.hpp"
#include "mpfr_reference.hpp"

struct ExactFunction {
    const char* name;
    double (*scalar)(double);
    double (*accurate)(double);
    bool (*fast_path_settles)(double);
    void (*block)(volkit::SimdLevel, const double*, double*, int32_t);
    mpfr_reference::Function reference;
};

inline const ExactFunction kExactExp = {"exp", volkit::exact_exp, volkit::exact_exp_accurate,
                                        volkit::exact_exp_fast_path_settles, volkit::exact_exp_block, mpfr_exp};
inline const ExactFunction kExactLog = {"log", volkit::exact_log, volkit::exact_log_accurate,
                                        volkit::exact_log_fast_path_settles, volkit::exact_log_block, mpfr_log};
inline const ExactFunction kExactErf = {"erf", volkit::exact_erf, volkit::exact_erf_accurate,
                                        volkit::exact_erf_fast_path_settles, volkit::exact_erf_block, mpfr_erf};
