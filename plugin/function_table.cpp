/*
 * Lets the host reach functions with different parameter records through one uniform type:
 * callWith casts the untyped pointer, and functionAddress looks the adapter up by index.
 */
#include "plugin/function_table.h"

#include "drivers/functions/all_at_once.h"
#include "drivers/functions/parratt_driver.h"
#include "drivers/functions/polarised.h"
#include "host/point_functions.h"

namespace {
// Each function takes a pointer to its own parameter record.
template <typename Record, int (*Function)(Record*)>
int callWith(void* params) {
    return Function(static_cast<Record*>(params));
}

// Position is the index: swapping two rows gives the host the wrong function.
const XOPExternalFn functionTable[kFunctionCount] = {
    callWith<FitParams, Tessan>,
    callWith<FitParams, Tessan_imag>,
    callWith<FitParamsAll, TessanAll>,
    callWith<FitParamsAll, Tessan_imagAll>,
    callWith<FitParamsAll, parrattReflectance>,
    callWith<FitParamsAll, Tessan_bmagAll>,
};
}  // namespace

XOPExternalFn functionAddress(intptr_t index) {
    if (index < 0 || index >= kFunctionCount) return nullptr;
    return functionTable[index];
}
