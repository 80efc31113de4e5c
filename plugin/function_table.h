// The external functions in the order the host asks for their entry points.
#ifndef TESSAN_PLUGIN_FUNCTION_TABLE_H
#define TESSAN_PLUGIN_FUNCTION_TABLE_H

#include "host/xop_abi.h"

constexpr int kFunctionCount = 6;

// Entry point of table index `index`, or null for an index outside 0..5.
XOPExternalFn functionAddress(intptr_t index);

#endif
