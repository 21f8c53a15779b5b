/*
 * Asks the environment before the processor, so exactly "generic" forces the baseline build and
 * any other value is ignored.
 */
#include "vector_isa.h"

#include <cstdlib>
#include <cstring>

namespace admm_qp
{

VectorIsa choose_vector_isa()
{
  const char* asked = std::getenv("ADMM_QP_VECTOR_ISA");
  if (asked != nullptr && std::strcmp(asked, "generic") == 0)
    return VectorIsa::kGeneric;
#if ADMM_QP_HAS_AVX2_BUILD
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2"))
    return VectorIsa::kAvx2;
#endif
  return VectorIsa::kGeneric;
}

}  // namespace admm_qp
