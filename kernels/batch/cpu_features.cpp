#include <cctype>
#include <cstdlib>

#include "kernels/batch/batch_paths.h"
#include "kernels/batch/kernel_path.h"

bool avx2Available() {
    // The checks include the operating system's support for the wide registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool avx512Available() {
    // As for AVX2, the checks include the operating system's support for the mask and
    // 512-bit registers.
    __builtin_cpu_init();
    return avx2Available() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
}

namespace tessan {
namespace {

// Equal up to the case of ASCII letters: "AVX2" asks for the same path as "avx2".
bool sameName(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

}  // namespace

KernelPath processorKernelPath() {
    if (avx512Available()) return KernelPath::Avx512;
    if (avx2Available()) return KernelPath::Avx2;
    return KernelPath::Scalar;
}

KernelPath kernelPathFor(const char* request, KernelPath best) {
    if (request == nullptr) return best;
    const struct {
        const char* name;
        KernelPath path;
    } names[] = {{"scalar", KernelPath::Scalar}, {"avx2", KernelPath::Avx2}, {"avx512", KernelPath::Avx512}};
    for (const auto& entry : names)
        if (sameName(request, entry.name)) return entry.path < best ? entry.path : best;
    return best;
}

KernelPath activeKernelPath() {
    // Chosen on the first call; the initialisation of a local static is thread-safe.
    static const KernelPath path = kernelPathFor(std::getenv("TESSAN_SIMD"), processorKernelPath());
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
