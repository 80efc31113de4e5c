// Lane operations and the small lane functions built on them are always inlined: a
// call would pass their register values through memory, and a lane kernel makes
// thousands of them per Q value.
#ifndef TESSAN_KERNELS_LANE_INLINE_H
#define TESSAN_KERNELS_LANE_INLINE_H

#define TESSAN_LANE_INLINE inline __attribute__((always_inline))

#endif
