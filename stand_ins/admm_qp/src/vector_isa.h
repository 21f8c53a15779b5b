// The element-wise loops of the iteration and of the scaling are built
// twice on x86-64: for the baseline instruction set and for AVX2 (wider
// vectors; no FMA, and no floating-point contraction anywhere, so both
// builds give the same results to the bit). Which one a workspace uses is
// chosen at its setup from what the processor has, never at build time, so
// the library runs on any x86-64; the environment variable
// ADMM_QP_VECTOR_ISA=generic makes a setup take the baseline build (tests
// run both and compare). Other processors have the baseline build only.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define ADMM_QP_HAS_AVX2_BUILD 1
#define ADMM_QP_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define ADMM_QP_HAS_AVX2_BUILD 0
#endif
// The body of a loop that both builds inline.
#define ADMM_QP_BOTH_BUILDS inline __attribute__((always_inline))

namespace admm_qp
{

enum class VectorIsa : signed char
{
  kGeneric,
  kAvx2
};

// AVX2 when the processor has it, unless ADMM_QP_VECTOR_ISA is "generic".
VectorIsa choose_vector_isa();

}  // namespace admm_qp
