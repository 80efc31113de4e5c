#include "standin/call.h"

#include <stdexcept>
#include <string>

#include "standin/host_state.h"
#include "standin/wave.h"

namespace tessan::standin {

namespace {

// The globals of the Call running a function on this thread, for its host.
struct ActiveCall {
    const Host* host = nullptr;
    const std::map<std::string, double>* globals = nullptr;
};
thread_local ActiveCall activeCall;

// Puts a Call's globals in force on this thread for one function, then restores what
// was in force before.
class ActiveCallScope {
public:
    ActiveCallScope(const Host& host, const std::map<std::string, double>& globals)
        : saved_(activeCall) {
        activeCall = {&host, &globals};
    }
    ~ActiveCallScope() { activeCall = saved_; }
    ActiveCallScope(const ActiveCallScope&) = delete;
    ActiveCallScope& operator=(const ActiveCallScope&) = delete;

private:
    ActiveCall saved_;
};

}  // namespace

bool fetchCallGlobal(const Host& host, const std::string& name, double* value) {
    if (activeCall.host != &host) return false;
    auto found = activeCall.globals->find(name);
    if (found == activeCall.globals->end()) return false;
    *value = found->second;
    return true;
}

Call::Call(const Plugin& plugin) : plugin_(plugin) {}

Call::~Call() = default;

TessanWaveHandle Call::borrowWave(int type, int64_t points, void* elements) {
    if (!isSupportedWaveType(type)) {
        throw std::invalid_argument("unsupported wave type " + std::to_string(type));
    }
    waves_.push_back(std::make_unique<TessanWave>(type, points, elements));
    return waves_.back().get();
}

TessanWaveHandle Call::borrowInput(const double* values, int64_t points) {
    // The plug-in reads these waves and never writes them, so read-only memory is safe.
    return borrowWave(TESSAN_WAVE_FLOAT64, points, const_cast<double*>(values));
}

TessanWaveHandle Call::makeWave(int type, int64_t points) {
    if (!isSupportedWaveType(type)) {
        throw std::invalid_argument("unsupported wave type " + std::to_string(type));
    }
    waves_.push_back(std::make_unique<TessanWave>(type, points));
    return waves_.back().get();
}

void Call::setGlobal(const std::string& name, double value) { globals_[name] = value; }

CallResult Call::run(const std::string& function, const std::vector<Arg>& args,
                     double initialResult) const {
    ActiveCallScope scope(plugin_.host(), globals_);
    return plugin_.call(function, args, initialResult);
}

}  // namespace tessan::standin
