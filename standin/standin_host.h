// A stand-in for the host application: it loads a plug-in module, owns waves and
// global numeric variables, sends messages and calls external functions with
// parameter records laid out as the plug-in expects. Used by the tests and by the
// tessan-host program.
//
// Threads: the thread that constructs a Host is its main thread. Load, unload and
// messages happen on the main thread; external functions may be called from any
// thread, several at once. Waves and globals may be created and read from any thread.
#ifndef TESSAN_STANDIN_STANDIN_HOST_H
#define TESSAN_STANDIN_STANDIN_HOST_H

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/xop_abi.h"
#include "standin/declarations.h"

namespace tessan::standin {

class Host {
public:
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // Host version x 100 reported to plug-ins loaded afterwards (default 900).
    void setVersion(int versionTimes100);
    int version() const;

    // Waves, zero-filled, of a type code TESSAN_WAVE_*. Owned by the host until it dies;
    // waves for a single call, released after it, come from a Call (standin/call.h).
    TessanWaveHandle makeWave(int type, int64_t points);
    TessanWaveHandle makeWave(const std::vector<double>& values);  // double real
    TessanWaveHandle makeComplexWave(const std::vector<std::complex<double>>& values);
    int waveType(TessanWaveHandle wave) const;
    int64_t wavePoints(TessanWaveHandle wave) const;
    // All elements converted to double; a complex wave gives (re, im) pairs.
    std::vector<double> waveValues(TessanWaveHandle wave) const;
    std::vector<std::complex<double>> complexWaveValues(TessanWaveHandle wave) const;
    // Sets all elements (converted to the wave's type); complex waves take (re, im) pairs.
    void setWaveValues(TessanWaveHandle wave, const std::vector<double>& values);
    // How many times the plug-in marked the wave modified.
    int64_t modifiedCount(TessanWaveHandle wave) const;

    // Global numeric variables by name, seen by every call (a Call adds its own).
    void setGlobal(const std::string& name, double value);
    void removeGlobal(const std::string& name);
    bool hasGlobal(const std::string& name) const;
    // The variable's value; false when it does not exist.
    bool global(const std::string& name, double* value) const;

    // Makes the next conversions (MDGetDPData..., MDStoreDPData...) return `code`
    // instead of converting; 0 restores normal behaviour.
    void failGetConversions(int code);
    void failStoreConversions(int code);

    const XOPHostCallbacks* callbacks() const;
    bool onMainThread() const;

    struct State;
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

// One argument of an external function, in declared order.
struct Arg {
    static Arg wave(TessanWaveHandle w) { Arg a; a.isWave = true; a.waveValue = w; return a; }
    static Arg number(double x) { Arg a; a.numberValue = x; return a; }
    bool isWave = false;
    TessanWaveHandle waveValue = nullptr;
    double numberValue = 0.0;
};

struct CallResult {
    int code = 0;         // the function's return value
    double result = 0.0;  // the record's result slot after the call
};

class Plugin {
public:
    // Loads the module at `path` (dlopen) and its resource description beside it
    // (<dir>/<stem>.xopres), calls XOPMain and asks for every entry point with
    // message 15. Returns null with a message in *error when the file is missing, is
    // not a module, has no XOPMain, its resource description cannot be read, or the
    // same module is already loaded (a copy of the file elsewhere is a module of its own).
    // XOPMain refusing the host (163) is not an error: see mainResult().
    static std::unique_ptr<Plugin> load(Host& host, const std::string& path, std::string* error);
    // The same for a plug-in linked into this program: no dlopen. Throws
    // std::logic_error while that plug-in is attached already.
    static std::unique_ptr<Plugin> attach(Host& host, XOPMainFn xopMain,
                                          const Declarations& declarations);
    // Sends the clean-up message 12, then unloads.
    ~Plugin();

    Host& host() const;        // the host it was loaded into
    int mainReturn() const;    // XOPMain's return value
    intptr_t mainAnswer() const;  // what XOPMain answered through SetXOPResult
    const Declarations& declarations() const;

    // Sends a message with its items on the main thread and returns the answer.
    intptr_t sendMessage(int message, const std::vector<intptr_t>& items);
    // Entry point of table index `index` as answered to message 15 at load.
    XOPExternalFn entryPoint(int index) const;

    // Calls a declared function by name with arguments in declared order. The
    // record's result slot starts as `initialResult`. Throws std::invalid_argument for
    // an unknown name or arguments that do not match the declaration.
    CallResult call(const std::string& name, const std::vector<Arg>& args,
                    double initialResult = 0.0) const;

    struct Impl;

private:
    explicit Plugin(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tessan::standin

#endif
