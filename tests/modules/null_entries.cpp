// A plug-in that loads and accepts the host but answers every entry-point request
// with null, as a plug-in does for a function it does not provide.
#include "host/xop_abi.h"

namespace {

XOPRecord* theRecord = nullptr;

void answerNothing() { theRecord->result = 0; }

}  // namespace

extern "C" __attribute__((visibility("default"))) int XOPMain(XOPRecord* record) {
    theRecord = record;
    record->entry = answerNothing;
    record->result = 0;
    return 0;
}
