// The thread count of the next OpenMP regions, for tests that compare results
// across thread counts. Without OpenMP (a compiler that lacks it, as Apple
// clang without libomp) every region runs on one thread and these do nothing.
#pragma once

#if defined(_OPENMP)
#include <omp.h>
#endif

inline void use_threads(int threads) {
#if defined(_OPENMP)
    omp_set_num_threads(threads);
#else
    (void)threads;
#endif
}

// Back to one thread per processor, OpenMP's default.
inline void use_all_processors() {
#if defined(_OPENMP)
    omp_set_num_threads(omp_get_num_procs());
#endif
}
