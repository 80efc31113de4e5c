#include <cstdlib>
#include <cstring>

#include "kernels/batch_paths.h"
#include "kernels/kernel_path.h"

bool avx2Available() {
    // The checks include the operating system's support for the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool avx512Available() {
    __builtin_cpu_init();
    return avx2Available() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
}

namespace tessan {
namespace {

KernelPath bestPathOfProcessor() {
    if (avx512Available()) return KernelPath::Avx512;
    if (avx2Available()) return KernelPath::Avx2;
    return KernelPath::Scalar;
}

// The path TESSAN_SIMD asks for, or `best` when it is unset or names no path.
KernelPath requestedPath(const char* request, KernelPath best) {
    if (request == nullptr) return best;
    const struct {
        const char* name;
        KernelPath path;
    } names[] = {{"scalar", KernelPath::Scalar}, {"avx2", KernelPath::Avx2}, {"avx512", KernelPath::Avx512}};
    for (const auto& entry : names)
        if (std::strcmp(request, entry.name) == 0) return entry.path < best ? entry.path : best;
    return best;
}

}  // namespace

KernelPath activeKernelPath() {
    // Chosen on the first call; the initialisation of a local static is thread-safe.
    static const KernelPath path = requestedPath(std::getenv("TESSAN_SIMD"), bestPathOfProcessor());
    return path;
}

const char* kernelPathName(KernelPath path) {
    switch (path) {
        case KernelPath::Scalar:
            return "scalar";
        case KernelPath::Avx2:
            return "AVX2";
        case KernelPath::Avx512:
            return "AVX-512";
    }
    return "unknown";
}

}  // namespace tessan
