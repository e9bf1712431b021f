// Instruction-set guards shared by every vectorised kernel. Intrinsics and
// target attributes appear only behind these macros; every kernel also has a
// plain C++ path that gives the same bits, so a build for a processor without
// them (or for another architecture) computes the same results.
#pragma once

// The GNU extensions the kernels use where the compiler has them (GCC and
// Clang): vector types (foundation/lanes.hpp), per-function target
// attributes and __builtin_cpu_supports. Other compilers (MSVC) get standard
// C++ in their place, with the same bits; defining VOLKIT_PLAIN_CXX selects
// that code on GCC and Clang too, so that it is built and tested there.
#if defined(__GNUC__) && !defined(VOLKIT_PLAIN_CXX)
#define VOLKIT_GNU_EXTENSIONS 1
#endif

// SSE2 intrinsics are usable without extra flags: always on x86-64, on i386
// when the compiler targets SSE2 (MSVC announces neither with __SSE2__).
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define VOLKIT_SSE2 1
#endif

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define VOLKIT_X86 1
#endif

// A helper that must be compiled into each caller, so that it takes on the
// caller's instruction set.
#if defined(_MSC_VER) && !defined(__clang__)
#define VOLKIT_ALWAYS_INLINE __forceinline
#elif defined(__GNUC__) || defined(__clang__)
#define VOLKIT_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VOLKIT_ALWAYS_INLINE inline
#endif

// Functions compiled for AVX2, or for AVX-512 F, DQ, VL and BW together
// (without DQ the compiler splits some lane comparisons into scalar code;
// every CPU with DQ also has VL and BW), chosen at run time. Only the
// register width changes: no fused multiply-add is enabled. Without GNU
// target attributes they compile as plain functions and only the SSE2 level
// is offered (VOLKIT_X86_DISPATCH undefined).
#if defined(VOLKIT_X86) && defined(VOLKIT_GNU_EXTENSIONS)
#define VOLKIT_X86_DISPATCH 1
#define VOLKIT_TARGET_AVX2 __attribute__((target("avx2")))
#define VOLKIT_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))
#else
#define VOLKIT_TARGET_AVX2
#define VOLKIT_TARGET_AVX512
#endif
