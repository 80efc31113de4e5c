// The plug-in's face to the host: the one exported function and the message entry.
#include "drivers/threads/worker_team.h"
#include "plugin/function_table.h"
#include "host/num_cpus.h"
#include "host/result_codes.h"
#include "host/xop_support.h"
#include "quadrature/gauss_weights.h"

#include <new>

namespace {

void XOPEntry() {
    intptr_t answer = 0;
    switch (GetXOPMessage()) {
        case TESSAN_XOP_MSG_CLEANUP:
            tessan::stopWorkerPool();
            delete pinstance;
            pinstance = nullptr;
            break;
        case TESSAN_XOP_MSG_FUNCADDRS:
            answer = reinterpret_cast<intptr_t>(functionAddress(GetXOPItem(0)));
            break;
        default:
            break;
    }
    SetXOPResult(answer);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int XOPMain(XOPRecord* record) {
    XOPInit(record);
    SetXOPEntry(XOPEntry);
    // A host that sends XOPMain again without the clean-up keeps the cache it has:
    // replacing it would leak it under any smeared call still using it. A failed
    // allocation leaves the cache absent; smeared calls then report 1.
    if (pinstance == nullptr) pinstance = new (std::nothrow) GaussWeights();
    NUM_CPUS = countProcessors();
    if (igorVersion < tessan::kMinimumHostVersion) {
        SetXOPResult(tessan::kHostTooOld);
        return 1;
    }
    SetXOPResult(0);
    return 0;
}
