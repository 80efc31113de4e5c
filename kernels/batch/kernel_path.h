// The one choice of batch-kernel path for the whole process, made on first use from
// the processor's features. Every batch kernel and every cost estimate asks here.
//
// The environment variable TESSAN_SIMD (scalar, avx2 or avx512, in either case) asks for
// a path no better than the processor's, so that every path can be tested and measured
// on one machine. A request beyond the processor gets the best path it has; any other
// value is ignored.
#ifndef TESSAN_KERNELS_KERNEL_PATH_H
#define TESSAN_KERNELS_KERNEL_PATH_H

namespace tessan {

// In order: each path runs wherever a later one does.
enum class KernelPath {
    Scalar,  // one Q at a time with the library's functions: runs anywhere
    Avx2,    // eight Q at a time in two interleaved registers of four doubles (AVX2 + FMA)
    Avx512,  // sixteen Q at a time in two registers of eight (AVX-512F, VL and DQ)
};

// The path this process runs. Thread-safe; the same answer for the life of the process
// (the environment is read on the first call only).
KernelPath activeKernelPath();

// "scalar", "AVX2", "AVX-512"
const char* kernelPathName(KernelPath path);

// The path for a value of TESSAN_SIMD (null when unset) on a processor whose best path
// is `best`.
KernelPath kernelPathFor(const char* request, KernelPath best);

// The best path of this processor, whatever TESSAN_SIMD asks for.
KernelPath processorKernelPath();

}  // namespace tessan

#endif
