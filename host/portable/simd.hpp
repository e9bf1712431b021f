// Instruction-set guards shared by every vectorised kernel. Intrinsics and
// target attributes appear only behind these macros; every kernel also has a
// plain C++ path that gives the same bits, so a build for a processor without
// them (or for another architecture) computes the same results.
#pragma once

// SSE2 intrinsics are usable without extra flags: always on x86-64, on i386
// when the compiler targets SSE2.
#if defined(__SSE2__)
#define VOLKIT_SSE2 1
#endif

// Wider x86 instruction sets, enabled per function and chosen at run time.
#if defined(__x86_64__) || defined(__i386__)
#define VOLKIT_X86 1
#endif

// A helper that must be compiled into each caller, so that it takes on the
// caller's instruction set.
#define VOLKIT_ALWAYS_INLINE inline __attribute__((always_inline))

// Functions compiled for AVX2, or for AVX-512 F, DQ, VL and BW together
// (without DQ the compiler splits some lane comparisons into scalar code;
// every CPU with DQ also has VL and BW). Only the register width changes: no
// fused multiply-add is enabled. Elsewhere they compile as plain functions.
#ifdef VOLKIT_X86
#define VOLKIT_TARGET_AVX2 __attribute__((target("avx2")))
#define VOLKIT_TARGET_AVX512 __attribute__((target("avx512f,avx512dq,avx512vl,avx512bw")))
#else
#define VOLKIT_TARGET_AVX2
#define VOLKIT_TARGET_AVX512
#endif
