#include "kernels/batch_paths.h"
#include "kernels/kernel_path.h"

bool avx2Available() {
    // The checks include the operating system's support for the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

namespace tessan {

KernelPath activeKernelPath() {
    // Chosen on the first call; the initialisation of a local static is thread-safe.
    static const KernelPath path = avx2Available() ? KernelPath::Avx2 : KernelPath::Scalar;
    return path;
}

const char* kernelPathName(KernelPath path) {
    switch (path) {
        case KernelPath::Scalar:
            return "scalar";
        case KernelPath::Avx2:
            return "AVX2";
    }
    return "unknown";
}

}  // namespace tessan
