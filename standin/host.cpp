/*
 * Implements the Host that plug-ins run against: it keeps the waves and global variables and
 * supplies the callback table. The public methods forward to the State, whose mutex guards the two
 * containers, while the version and failure codes are atomics. Wave elements are read and written
 * without a lock, so callers must not touch one wave from several threads while it is being
 * changed. Nothing here removes a wave, so a handle stays valid until the Host is destroyed.
 */
#include <stdexcept>

#include "standin/host_state.h"
#include "standin/standin_host.h"

namespace tessan::standin {

TessanWaveHandle Host::State::addWave(int type, int64_t points) {
    if (!isSupportedWaveType(type)) {
        throw std::invalid_argument("unsupported wave type " + std::to_string(type));
    }
    // Built before the lock is taken, so allocating a large wave does not hold up threads reading
    // globals.
    auto wave = std::make_unique<TessanWave>(type, points);
    std::lock_guard<std::shared_mutex> lock(mutex);
    waves.push_back(std::move(wave));
    // The vector owns pointers, not waves, so growing it does not move a wave or invalidate
    // earlier handles.
    return waves.back().get();
}

// Takes the lock shared, so calls on many threads can read at once. An unknown name gives false
// and leaves *value alone.
bool Host::State::fetchGlobal(const std::string& name, double* value) const {
    std::shared_lock<std::shared_mutex> lock(mutex);
    auto found = globals.find(name);
    if (found == globals.end()) return false;
    *value = found->second;
    return true;
}

// The State records the constructing thread as the main thread, so a Host must be created on the
// thread that will load its plug-ins.
Host::Host() : state_(std::make_unique<State>()) { state_->callbacks = hostCallbacks(); }

Host::~Host() = default;

// Copied into a plug-in's record when it is loaded; a later change does not reach that record.
void Host::setVersion(int versionTimes100) { state_->version = versionTimes100; }

int Host::version() const { return state_->version; }

TessanWaveHandle Host::makeWave(int type, int64_t points) { return state_->addWave(type, points); }

TessanWaveHandle Host::makeWave(const std::vector<double>& values) {
    TessanWaveHandle wave =
        state_->addWave(TESSAN_WAVE_FLOAT64, static_cast<int64_t>(values.size()));
    storeDoubles(*wave, values.data());
    return wave;
}

TessanWaveHandle Host::makeComplexWave(const std::vector<std::complex<double>>& values) {
    TessanWaveHandle wave =
        state_->addWave(TESSAN_WAVE_COMPLEX128, static_cast<int64_t>(values.size()));
    std::vector<double> pairs;
    // Flattens the values to the layout of a complex wave: 1+2i and 3-1i become 1, 2, 3, -1, four
    // doubles for two points.
    for (const std::complex<double>& value : values) {
        pairs.push_back(value.real());
        pairs.push_back(value.imag());
    }
    storeDoubles(*wave, pairs.data());
    return wave;
}

int Host::waveType(TessanWaveHandle wave) const { return wave->type; }

int64_t Host::wavePoints(TessanWaveHandle wave) const { return wave->points; }

std::vector<double> Host::waveValues(TessanWaveHandle wave) const {
    // A complex wave gives two doubles a point, so three points return six values.
    std::vector<double> values(static_cast<size_t>(wave->doubleCount()));
    readAsDoubles(*wave, values.data());
    return values;
}

std::vector<std::complex<double>> Host::complexWaveValues(TessanWaveHandle wave) const {
    if (wave->type != TESSAN_WAVE_COMPLEX128) throw std::invalid_argument("not a complex wave");
    std::vector<double> pairs = waveValues(wave);
    std::vector<std::complex<double>> values;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) values.emplace_back(pairs[i], pairs[i + 1]);
    return values;
}

void Host::setWaveValues(TessanWaveHandle wave, const std::vector<double>& values) {
    // storeDoubles receives a bare pointer and cannot check the length itself. A complex wave of
    // two points takes four values here.
    if (static_cast<int64_t>(values.size()) != wave->doubleCount()) {
        throw std::invalid_argument("a wave of " + std::to_string(wave->points) +
                                    " elements takes " + std::to_string(wave->doubleCount()) +
                                    " values, not " + std::to_string(values.size()));
    }
    storeDoubles(*wave, values.data());
}

int64_t Host::modifiedCount(TessanWaveHandle wave) const { return wave->modifiedCount; }

void Host::setGlobal(const std::string& name, double value) {
    std::lock_guard<std::shared_mutex> lock(state_->mutex);
    state_->globals[name] = value;
}

void Host::removeGlobal(const std::string& name) {
    std::lock_guard<std::shared_mutex> lock(state_->mutex);
    state_->globals.erase(name);
}

bool Host::hasGlobal(const std::string& name) const {
    double ignored = 0.0;
    return state_->fetchGlobal(name, &ignored);
}

bool Host::global(const std::string& name, double* value) const {
    return state_->fetchGlobal(name, value);
}

// From now on mdGetDoubles returns this code without filling the buffer; 0 turns conversions back
// on. failStoreConversions does the same for storing.
void Host::failGetConversions(int code) { state_->getConversionFailure = code; }

void Host::failStoreConversions(int code) { state_->storeConversionFailure = code; }

const XOPHostCallbacks* Host::callbacks() const { return &state_->callbacks; }

bool Host::onMainThread() const { return pthread_equal(pthread_self(), state_->mainThread) != 0; }

}  // namespace tessan::standin
