// The host operations as plug-ins see them: each forwards to the Host in host_context.
#include "standin/host_state.h"

namespace tessan::standin {

namespace {

// The cast is unchecked: the context must be the Host pointer that start() put in the record's
// host_context.
Host& hostOf(void* context) { return *static_cast<Host*>(context); }

int waveType(void*, TessanWaveHandle wave) { return wave->type; }

int64_t wavePoints(void*, TessanWaveHandle wave) { return wave->points; }

void* waveData(void*, TessanWaveHandle wave) { return wave->data(); }

// Only counts the notices; Host::modifiedCount reads the total back.
void waveModified(void*, TessanWaveHandle wave) { ++wave->modifiedCount; }

// 0 when the global is found, -1 when it is not or the name is null; on -1 neither output is
// written. Globals are real, so the imaginary part is 0.
int fetchNumVar(void* context, const char* name, double* re, double* im) {
    double value = 0.0;
    // Must come before the look-ups, which build a std::string from the name.
    if (name == nullptr) return -1;
    Host& host = hostOf(context);
    // A Call's own globals come before the host's.
    if (!fetchCallGlobal(host, name, &value) && !host.state().fetchGlobal(name, &value)) return -1;
    *re = value;
    *im = 0.0;
    return 0;
}

int runningInMainThread(void* context) { return hostOf(context).onMainThread() ? 1 : 0; }

int mdGetDoubles(void* context, TessanWaveHandle wave, double* buffer) {
    // A code set by failGetConversions is returned before the wave is read, so the buffer keeps
    // its contents.
    int failure = hostOf(context).state().getConversionFailure;
    if (failure != 0) return failure;
    readAsDoubles(*wave, buffer);
    return 0;
}

int mdStoreDoubles(void* context, TessanWaveHandle wave, const double* buffer) {
    // Likewise, a forced failure leaves the wave unchanged.
    int failure = hostOf(context).state().storeConversionFailure;
    if (failure != 0) return failure;
    storeDoubles(*wave, buffer);
    return 0;
}

}  // namespace

// The table is the same for every Host; the context passed to each callback tells them apart.
XOPHostCallbacks hostCallbacks() {
    XOPHostCallbacks table{};
    table.wave_type = waveType;
    table.wave_points = wavePoints;
    table.wave_data = waveData;
    table.wave_modified = waveModified;
    table.fetch_num_var = fetchNumVar;
    table.running_in_main_thread = runningInMainThread;
    table.md_get_dp_data = mdGetDoubles;
    table.md_store_dp_data = mdStoreDoubles;
    return table;
}

}  // namespace tessan::standin
