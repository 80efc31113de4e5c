// One call of an external function with waves and globals of its own.
//
// Waves: a Call makes zeroed waves for itself, or lends the caller's memory to the
// plug-in as a wave without copying it. Every wave of a Call is released when the Call
// ends, so its handles must not be used after that; borrowed memory must stay valid
// until then and is never freed by the host.
//
// Globals: the values set on a Call are what the plug-in reads, on top of the host's
// own globals, while that Call runs a function, and only on the thread that runs it.
// The plug-in reads globals on the thread the host called it on (host/xop_abi.h), so
// calls running at the same time on other threads, with other values, never see them.
//
// Threads [any thread]: one thread uses a Call at a time; any number of Calls of the
// same plug-in may run at once. The plug-in must outlive its Calls.
#ifndef TESSAN_STANDIN_CALL_H
#define TESSAN_STANDIN_CALL_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/xop_abi.h"
#include "standin/standin_host.h"

namespace tessan::standin {

class Call {
public:
    explicit Call(const Plugin& plugin);
    ~Call();
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // A wave of `points` elements of a type TESSAN_WAVE_* over the caller's memory;
    // a complex element is a (real, imaginary) pair of doubles. Throws
    // std::invalid_argument for an unknown type, a negative length, or null elements
    // for a non-empty wave.
    TessanWaveHandle borrowWave(int type, int64_t points, void* elements);
    // A double-precision wave over memory the plug-in only reads: the coefficient and
    // Q waves of the all-at-once and point functions, which never write their inputs.
    TessanWaveHandle borrowInput(const double* values, int64_t points);
    // A zeroed wave of the Call's own.
    TessanWaveHandle makeWave(int type, int64_t points);

    // A global numeric variable for this Call's functions only.
    void setGlobal(const std::string& name, double value);

    // Calls a declared function as Plugin::call does, with this Call's globals in force.
    CallResult run(const std::string& function, const std::vector<Arg>& args,
                   double initialResult = 0.0) const;

private:
    const Plugin& plugin_;
    std::vector<std::unique_ptr<TessanWave>> waves_;
    std::map<std::string, double> globals_;
};

}  // namespace tessan::standin

#endif
