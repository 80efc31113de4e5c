// Calls of every external function in the shapes that matter for failure handling:
// point and all-at-once, with and without smearing, a multilayer block and threads.
// Before each call the output is reset to a recognisable pattern, so that any element
// the plug-in writes shows.
#ifndef TESSAN_TESTS_UNIT_RELIABILITY_SCENARIOS_H
#define TESSAN_TESTS_UNIT_RELIABILITY_SCENARIOS_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/support/sample_models.h"
#include "standin/standin_host.h"

namespace reliability {

struct Scenario {
    std::string name;
    const char* function;
    std::vector<double> coefs;
    int64_t outputs;        // 0 for a point function
    bool complexOutput;     // Tessan_bmagAll
    std::vector<double> x;  // Q values, then resolutions when smeared; a point function takes x[0]
    int32_t cpus;           // NUM_CPUS for the call
    double gaussPoints;     // V_gausspoints; NaN: absent
    bool block;             // one block layer after layer 1, three copies
};

// Test names say enough in the output.
inline void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

constexpr double kInitialResult = 42.0;

// What a call did, as the host sees it afterwards.
struct Outcome {
    int code = 0;
    double result = 0;
    std::vector<double> output;  // (re, im) pairs for a complex output
    std::vector<double> coefs;
    int64_t modified = 0;
};

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

inline bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

inline std::vector<double> untouchedOutput(const Scenario& s) {
    std::vector<double> y(static_cast<size_t>(s.outputs * (s.complexOutput ? 2 : 1)));
    for (size_t i = 0; i < y.size(); ++i) y[i] = -1000.0 - double(i);
    return y;
}

// One block layer (the last group of four) after layer 1, three copies.
inline void setBlockGlobals(tessan::standin::Host& host) {
    host.setGlobal("Vmullayers", 1);
    host.setGlobal("Vappendlayer", 1);
    host.setGlobal("Vmulrep", 3);
}

inline void setGlobals(tessan::standin::Host& host, const Scenario& s) {
    if (std::isnan(s.gaussPoints)) {
        host.removeGlobal("V_gausspoints");
    } else {
        host.setGlobal("V_gausspoints", s.gaussPoints);
    }
    for (const char* name : {"Vmullayers", "Vappendlayer", "Vmulrep"}) host.removeGlobal(name);
    if (s.block) setBlockGlobals(host);
}

// The waves of one call: null output for a point function.
struct Waves {
    TessanWaveHandle coef = nullptr;
    TessanWaveHandle y = nullptr;
    TessanWaveHandle x = nullptr;
};

inline Waves makeWaves(tessan::standin::Host& host, const Scenario& s) {
    Waves w;
    w.coef = host.makeWave(s.coefs);
    if (s.outputs != 0) {
        w.y = host.makeWave(s.complexOutput ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64, s.outputs);
        w.x = host.makeWave(s.x);
    }
    return w;
}

// Calls the scenario's function on `w`, its output first reset to the untouched pattern.
inline Outcome call(tessan::standin::Host& host, const tessan::standin::Plugin& plugin, const Scenario& s,
                    const Waves& w) {
    using tessan::standin::Arg;
    Outcome o;
    tessan::standin::CallResult r;
    if (s.outputs == 0) {
        r = plugin.call(s.function, {Arg::wave(w.coef), Arg::number(s.x.at(0))}, kInitialResult);
    } else {
        host.setWaveValues(w.y, untouchedOutput(s));
        const int64_t modifiedBefore = host.modifiedCount(w.y);
        r = plugin.call(s.function, {Arg::wave(w.coef), Arg::wave(w.y), Arg::wave(w.x)}, kInitialResult);
        o.output = host.waveValues(w.y);
        o.modified = host.modifiedCount(w.y) - modifiedBefore;
    }
    o.code = r.code;
    o.result = r.result;
    o.coefs = host.waveValues(w.coef);
    return o;
}

// The call on fresh waves.
inline Outcome run(tessan::standin::Host& host, const tessan::standin::Plugin& plugin, const Scenario& s) {
    return call(host, plugin, s, makeWaves(host, s));
}

// Q values followed by 5 % resolutions.
inline std::vector<double> withResolutions(std::vector<double> q) {
    const size_t n = q.size();
    for (size_t i = 0; i < n; ++i) q.push_back(0.05 * q[i]);
    return q;
}

// The film with one block group of four entries appended.
inline std::vector<double> withBlockGroup(std::vector<double> c) {
    c.insert(c.end(), {18.0, 5.5, 0.0, 3.0});
    return c;
}

// Ten layers put the threshold of the thread rule at 121 values.
inline std::vector<Scenario> allScenarios() {
    using samples::absorbingFilm;
    using samples::magneticFilm;
    using samples::qRange;
    using samples::realFilm;
    const double absent = NAN;
    const auto q = qRange(600);
    const auto smeared = withResolutions(qRange(40));
    std::vector<Scenario> all = {
        {"Tessan", "Tessan", realFilm(3), 0, false, {0.04}, 1, absent, false},
        {"TessanBlock", "Tessan", withBlockGroup(realFilm(3)), 0, false, {0.04}, 1, absent, true},
        {"TessanImag", "Tessan_imag", absorbingFilm(3), 0, false, {0.04}, 1, absent, false},
        {"TessanImagBlock", "Tessan_imag", withBlockGroup(absorbingFilm(3)), 0, false, {0.04}, 1, absent, true},
        {"ParrattOneThread", "parrattReflectance", realFilm(10), 100, false, qRange(100), 1, absent, false},
        {"ParrattThreads", "parrattReflectance", realFilm(10), 600, false, q, 4, absent, false},
        {"ParrattBlock", "parrattReflectance", withBlockGroup(realFilm(10)), 600, false, q, 4, absent, true},
        {"BmagOneThread", "Tessan_bmagAll", magneticFilm(10), 600, true, q, 1, absent, false},
        {"BmagThreads", "Tessan_bmagAll", magneticFilm(10), 600, true, q, 4, absent, false},
        {"BmagBlock", "Tessan_bmagAll", withBlockGroup(magneticFilm(10)), 600, true, q, 4, absent, true},
    };
    struct AllAtOnce {
        const char* name;
        const char* function;
        std::vector<double> (*film)(int, double);
    };
    for (const AllAtOnce& f : {AllAtOnce{"TessanAll", "TessanAll", realFilm},
                               AllAtOnce{"TessanImagAll", "Tessan_imagAll", absorbingFilm}}) {
        const std::string n = f.name;
        const auto film = f.film(10, 2e-7);
        all.push_back({n + "OneThread", f.function, film, 100, false, qRange(100), 1, absent, false});
        all.push_back({n + "Threads", f.function, film, 600, false, q, 4, absent, false});
        all.push_back({n + "Block", f.function, withBlockGroup(film), 600, false, q, 4, absent, true});
        all.push_back({n + "SmearedOneThread", f.function, film, 40, false, smeared, 1, 7, false});
        all.push_back({n + "SmearedThreads", f.function, film, 40, false, smeared, 4, absent, false});
        all.push_back({n + "SmearedBlock", f.function, withBlockGroup(film), 40, false, smeared, 4, 9, true});
    }
    return all;
}

}  // namespace reliability

#endif
