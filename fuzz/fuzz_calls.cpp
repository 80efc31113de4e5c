// libFuzzer harness: each input is a host session. It sets the host version, the
// processor count, conversion failures and the globals, builds up to four waves of any
// type, length and contents, and makes up to eight calls of any function on any of
// them (or a missing wave), some from a thread other than the host's main thread.
//
// Every call must return a code of the result table or an injected conversion code,
// set `result` by its rule, and change nothing when it fails; when it succeeds only its
// output wave may change, and an all-at-once output is marked modified once. Anything
// else, like any sanitizer report, is a finding.
//
// TESSAN_FUZZ_TRACE=1 prints every call and its code, to read what an input does.
//
// Costs are bounded so that each input runs fast: waves hold at most 64 elements,
// V_gausspoints at most 32 and Vmulrep at most 16 (the plug-in accepts larger values and
// spends time in proportion to them). NaN, infinities and values beyond the integer
// ranges are passed on as they are: the plug-in must refuse those itself.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "host/num_cpus.h"
#include "host/xop_abi.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

constexpr int64_t kMaxPoints = 64;
constexpr double kMaxGaussPoints = 32;
constexpr double kMaxRepeats = 16;
constexpr int kMaxCalls = 8;
constexpr int kMaxWaves = 4;
constexpr double kInitialResult = 42.0;

const char* const kFunctions[6] = {"Tessan",         "Tessan_imag",        "TessanAll",
                                   "Tessan_imagAll", "parrattReflectance", "Tessan_bmagAll"};
const int kVersions[5] = {900, 700, 650, 610, 600};
const int kWaveTypes[8] = {TESSAN_WAVE_FLOAT64, TESSAN_WAVE_FLOAT64, TESSAN_WAVE_FLOAT64,
                           TESSAN_WAVE_FLOAT64, TESSAN_WAVE_FLOAT64, TESSAN_WAVE_FLOAT32,
                           TESSAN_WAVE_COMPLEX128, TESSAN_WAVE_INT32};

tessan::standin::Declarations declarations;
bool tracing = false;

[[noreturn]] void finding(const std::string& what, const char* function, int code) {
    std::fprintf(stderr, "finding: %s (%s returned %d)\n", what.c_str(), function, code);
    __builtin_trap();
}

double bounded(double value, double limit) {
    return std::isfinite(value) && value > limit ? std::fmod(value, limit + 1) : value;
}

struct Snapshot {
    std::vector<double> values;
    int64_t modified;
};

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

class Session {
public:
    explicit Session(fuzzing::Input& in) : in_(in) {
        host_.setVersion(kVersions[in_.byte() % 5]);
        plugin_ = tessan::standin::Plugin::attach(host_, XOPMain, declarations);
        NUM_CPUS = 1 + in_.byte() % 8;
        const uint8_t failures = in_.byte();
        if (failures & 1) host_.failGetConversions(getFailure_ = 100 + in_.byte());
        if (failures & 2) host_.failStoreConversions(storeFailure_ = 100 + in_.byte());
        readGlobal("Vmullayers", HUGE_VAL);
        readGlobal("Vappendlayer", HUGE_VAL);
        readGlobal("Vmulrep", kMaxRepeats);
        readGlobal("V_gausspoints", kMaxGaussPoints);
        const int waveCount = 1 + in_.byte() % kMaxWaves;
        for (int i = 0; i < waveCount; ++i) waves_.push_back(readWave());
    }

    void run() {
        for (int call = 0; call < kMaxCalls && !in_.exhausted(); ++call) runCall();
    }

private:
    void readGlobal(const char* name, double limit) {
        if (in_.byte() % 2 == 0) return;
        host_.setGlobal(name, bounded(in_.number(), limit));
    }

    TessanWaveHandle readWave() {
        const int type = kWaveTypes[in_.byte() % 8];
        const int64_t points = in_.byte() % (kMaxPoints + 1);
        TessanWaveHandle wave = host_.makeWave(type, points);
        std::vector<double> values(static_cast<size_t>(type == TESSAN_WAVE_COMPLEX128 ? 2 * points : points));
        for (double& v : values) v = in_.number();
        host_.setWaveValues(wave, values);
        return wave;
    }

    TessanWaveHandle pickWave() {
        const size_t choice = in_.byte() % (waves_.size() + 1);
        return choice == waves_.size() ? nullptr : waves_[choice];
    }

    std::vector<Snapshot> snapshots() const {
        std::vector<Snapshot> all;
        for (TessanWaveHandle w : waves_) all.push_back({host_.waveValues(w), host_.modifiedCount(w)});
        return all;
    }

    void runCall() {
        using tessan::standin::Arg;
        const uint8_t selector = in_.byte();
        const char* function = kFunctions[selector % 6];
        const bool offMainThread = (selector / 6) % 4 == 3;
        const bool point = selector % 6 < 2;
        TessanWaveHandle coef = pickWave(), y = nullptr, x = nullptr;
        std::vector<Arg> args = {Arg::wave(coef)};
        if (point) {
            args.push_back(Arg::number(in_.number()));
        } else {
            y = pickWave();
            x = pickWave();
            args.push_back(Arg::wave(y));
            args.push_back(Arg::wave(x));
        }

        const std::vector<Snapshot> before = snapshots();
        tessan::standin::CallResult r;
        if (offMainThread) {
            std::thread([&] { r = plugin_->call(function, args, kInitialResult); }).join();
        } else {
            r = plugin_->call(function, args, kInitialResult);
        }
        if (tracing) std::fprintf(stderr, "%s%s: %d\n", function, offMainThread ? " (other thread)" : "", r.code);
        check(function, point, offMainThread, r, coef, y, x, before);
    }

    // The code the argument checks must give, in their order (thread gate, missing
    // wave, type, lengths), or -1 when the arguments pass them.
    int argumentCode(const char* function, bool point, bool offMainThread, TessanWaveHandle coef,
                     TessanWaveHandle y, TessanWaveHandle x) const {
        const bool polarised = std::strcmp(function, "Tessan_bmagAll") == 0;
        const bool parratt = std::strcmp(function, "parrattReflectance") == 0;
        if (!polarised && !parratt && host_.version() < 620 && offMainThread) return 978;
        if (coef == nullptr || (!point && (y == nullptr || x == nullptr))) return 10002;
        const int outputType = polarised ? TESSAN_WAVE_COMPLEX128 : TESSAN_WAVE_FLOAT64;
        if (host_.waveType(coef) != TESSAN_WAVE_FLOAT64 ||
            (!point && (host_.waveType(y) != outputType || host_.waveType(x) != TESSAN_WAVE_FLOAT64)))
            return 10006;
        if (point) return -1;
        const int64_t outputs = host_.wavePoints(y), qCount = host_.wavePoints(x);
        if (polarised || parratt) return outputs == qCount ? -1 : 10005;
        return qCount > outputs && qCount != 2 * outputs ? 10005 : -1;
    }

    void check(const char* function, bool point, bool offMainThread, const tessan::standin::CallResult& r,
               TessanWaveHandle coef, TessanWaveHandle y, TessanWaveHandle x,
               const std::vector<Snapshot>& before) const {
        const int code = r.code;
        const int expected = argumentCode(function, point, offMainThread, coef, y, x);
        if (expected != -1 && code != expected) finding("argument checks out of order", function, code);
        if (expected == -1 && (code == 978 || code == 10002 || code == 10005 || code == 10006))
            finding("usable arguments refused", function, code);
        const bool nanResult = code == 10002 || code == 10005 || code == 10006;
        const bool untouchedResult = code == 1 || code == 978 || code == 10004 ||
                                     (code != 0 && (code == getFailure_ || code == storeFailure_));
        if (code != 0 && !nanResult && !untouchedResult) finding("a code outside the table", function, code);
        if (nanResult && !std::isnan(r.result)) finding("result not NaN", function, code);
        if (untouchedResult && std::memcmp(&r.result, &kInitialResult, sizeof r.result) != 0)
            finding("result changed by a failed call", function, code);
        if (code == 0 && !point && r.result != 0) finding("result not 0 after success", function, code);

        const std::vector<Snapshot> after = snapshots();
        for (size_t i = 0; i < waves_.size(); ++i) {
            const bool changed = !sameBits(before[i].values, after[i].values);
            const int64_t marks = after[i].modified - before[i].modified;
            const bool isOutput = !point && waves_[i] == y;
            if (code != 0 || !isOutput) {
                if (changed || marks != 0) finding("a wave other than the output changed", function, code);
            } else if (marks != 1) {
                finding("output marked modified " + std::to_string(marks) + " times", function, code);
            }
        }
        // A Q wave shorter than the output (and not half as long): the rest keeps its values.
        const bool allAtOnce = std::strcmp(function, "TessanAll") == 0 || std::strcmp(function, "Tessan_imagAll") == 0;
        if (code == 0 && allAtOnce && y != coef && y != x) {
            const int64_t outputs = host_.wavePoints(y), qCount = host_.wavePoints(x);
            if (qCount < outputs && qCount != 2 * outputs) {
                const size_t index = static_cast<size_t>(std::find(waves_.begin(), waves_.end(), y) - waves_.begin());
                const std::vector<double> now = host_.waveValues(y);
                for (int64_t j = qCount; j < outputs; ++j)
                    if (std::memcmp(&now[j], &before[index].values[j], sizeof(double)) != 0)
                        finding("an output beyond the Q values changed", function, code);
            }
        }
    }

    fuzzing::Input& in_;
    tessan::standin::Host host_;
    std::unique_ptr<tessan::standin::Plugin> plugin_;
    std::vector<TessanWaveHandle> waves_;
    int getFailure_ = 0;
    int storeFailure_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tracing = std::getenv("TESSAN_FUZZ_TRACE") != nullptr;
    std::string error;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Input in(data, size);
    Session session(in);
    session.run();
    return 0;
}
