#include "kernels/batch_paths.h"

bool avx2Available() {
    // The checks include the operating system's support for the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
