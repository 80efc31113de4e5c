// The one choice of batch-kernel path for the whole process, made on first use from
// the processor's features. Every batch kernel and every cost estimate asks here.
#ifndef TESSAN_KERNELS_KERNEL_PATH_H
#define TESSAN_KERNELS_KERNEL_PATH_H

namespace tessan {

enum class KernelPath {
    Scalar,  // one Q at a time with the library's functions: runs anywhere
    Avx2,    // eight Q at a time in two interleaved registers of four doubles (AVX2 + FMA)
};

// The path this process runs. Thread-safe; the same answer for the life of the process.
KernelPath activeKernelPath();

// "scalar", "AVX2", ...
const char* kernelPathName(KernelPath path);

}  // namespace tessan

#endif
