/*
 * Forwards each host operation to a callback in the record that the host supplied. XOPInit stores
 * the record pointer, and nearly everything else here dereferences it, so it has to run first.
 * Messages travel through the record's own fields, while wave and variable calls go through its
 * callback table with the host's context passed back.
 */
#include "host/xop_support.h"

#include <limits>

int igorVersion = 0;

namespace {
// Written once by XOPInit on the host's main thread before any external function runs.
XOPRecord* theRecord = nullptr;

// Neither helper tests for null, so calling one before XOPInit would dereference a null pointer.
const XOPHostCallbacks& host() { return *theRecord->callbacks; }
void* context() { return theRecord->host_context; }
}  // namespace

void XOPInit(XOPRecord* record) {
    theRecord = record;
    igorVersion = record->host_version;
}

void SetXOPEntry(XOPEntryFn entry) { theRecord->entry = entry; }

int GetXOPMessage() { return theRecord->message; }

intptr_t GetXOPItem(int index) {
    // The last test guards the fixed array of 4 even if item_count claims more; with item_count 1,
    // index 1 already gives 0.
    if (index < 0 || index >= theRecord->item_count || index >= 4) return 0;
    return theRecord->items[index];
}

void SetXOPResult(intptr_t value) { theRecord->result = value; }

int WaveType(waveHndl wave) { return host().wave_type(context(), wave); }

int64_t WavePoints(waveHndl wave) { return host().wave_points(context(), wave); }

void* WaveData(waveHndl wave) { return host().wave_data(context(), wave); }

void WaveHandleModified(waveHndl wave) { host().wave_modified(context(), wave); }

int FetchNumVar(const char* name, double* re, double* im) {
    return host().fetch_num_var(context(), name, re, im);
}

void SetNaN64(double* value) { *value = std::numeric_limits<double>::quiet_NaN(); }

int RunningInMainThread() { return host().running_in_main_thread(context()); }

int MDGetDPDataFromNumericWave(waveHndl wave, double* buffer) {
    return host().md_get_dp_data(context(), wave, buffer);
}

int MDStoreDPDataInNumericWave(waveHndl wave, const double* buffer) {
    return host().md_store_dp_data(context(), wave, buffer);
}
