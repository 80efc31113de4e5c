// The global search against differential evolution on thick films: two and three
// layers of 300-3000 Å, each thickness bounded 300:3000 Å, every SLD 0.5:8 and every
// roughness 1:15 (the substrate's 1:10) varied, from a start of 1000 Å per layer, SLD 4
// and roughness 5. The data: 300 points from 0.005 to 0.25 1/Å, a 1 % FWHM resolution
// column, Gaussian noise of 2-5 % of R, five noise seeds per film, the method's seed the
// same. A run finds the film when its chi^2 is no more than 1e-6 above the best known
// minimum, that of Levenberg-Marquardt started at the truth (or the run's own, if
// lower). Counters: found (of 5), the most evaluations of a run, and seconds per run.
// args: film (row of kFilms), method (0 global, 1 de with its defaults)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/evaluation/model_call.h"
#include "fit/methods/differential_evolution.h"
#include "fit/methods/global_search.h"
#include "fit/methods/levenberg_marquardt.h"
#include "standin/declarations.h"
#include "standin/standin_host.h"
#include "summary_reporter.h"

extern "C" int XOPMain(XOPRecord* record);

namespace {

struct ThickFilm {
    const char* label;
    std::vector<double> thickness, sld, roughness;  // from the fronting side; Å, 1e-6 Å⁻², Å
    double roughnessBacking;                        // Å
    double noise;                                   // fraction of R
};

const ThickFilm kFilms[] = {
    {"850 on 420 A", {850, 420}, {3.5, 6.0}, {5, 4}, 3, 0.03},
    {"1500 on 650 A", {1500, 650}, {6.3, 3.5}, {6, 5}, 4, 0.05},
    {"1200, 450, 2200 A", {1200, 450, 2200}, {4.0, 1.5, 6.0}, {6, 4, 5}, 3, 0.02},
    {"600, 1800, 350 A", {600, 1800, 350}, {6.3, 3.4, 1.0}, {5, 6, 4}, 3, 0.04},
    {"2400 on 300 A", {2400, 300}, {1.0, 6.3}, {4, 6}, 3, 0.02},
    {"350, 900, 2900 A", {350, 900, 2900}, {5.0, 0.8, 3.4}, {4, 5, 6}, 4, 0.05},
};
constexpr int kSeeds = 5;

// Silicon under air: TessanAll's coefficients of the film.
std::vector<double> coefficients(const std::vector<double>& thickness, const std::vector<double>& sld,
                                 const std::vector<double>& roughness, double roughnessBacking) {
    std::vector<double> c = {double(thickness.size()), 1, 0, 2.07, 1e-7, roughnessBacking};
    for (size_t l = 0; l < thickness.size(); ++l) c.insert(c.end(), {thickness[l], sld[l], 0, roughness[l]});
    return c;
}

struct Outcome {
    bool found = false;
    int64_t evaluations = 0;
    double seconds = 0;
};

Outcome searchOnce(const tessan::standin::Plugin& plugin, const ThickFilm& film, int seed, bool global,
                   std::string* error) {
    std::string why;
    const tessan::fit::FitFunction& function = *tessan::fit::findFitFunction("TessanAll", &why);
    const size_t layers = film.thickness.size();
    std::vector<double> q(300), dq(300), model;
    for (size_t i = 0; i < q.size(); ++i) {
        q[i] = 0.005 + 0.245 * double(i) / 299.0;
        dq[i] = 0.01 * q[i];
    }
    const std::vector<double> truth = coefficients(film.thickness, film.sld, film.roughness, film.roughnessBacking);
    if (tessan::fit::computeModel(plugin, function, truth, q, dq, {}, &model) != 0) {
        *error = "the model failed";
        return {};
    }
    tessan::fit::Measurement m;
    m.function = &function;
    m.q = q;
    m.dq = dq;
    std::mt19937_64 engine{static_cast<uint64_t>(seed)};
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (double value : model) {
        m.dr.push_back(film.noise * value);
        m.r.push_back(value + m.dr.back() * gauss(engine));
    }
    m.coefficients = coefficients(std::vector<double>(layers, 1000), std::vector<double>(layers, 4),
                                  std::vector<double>(layers, 5), 5);
    tessan::fit::Problem problem;
    if (!problem.addMeasurement(m, error)) return {};
    for (size_t l = 1; l <= layers; ++l) {
        const std::string k = std::to_string(l);
        if (!problem.vary("thickness" + k, 300, 3000, error) || !problem.vary("sld" + k, 0.5, 8, error) ||
            !problem.vary("roughness" + k, 1, 15, error))
            return {};
    }
    if (!problem.vary("roughnessBacking", 1, 10, error) || !problem.validate(error)) return {};
    tessan::fit::Evaluator evaluator(plugin, problem, 0);

    // The best known minimum: polished from the truth.
    tessan::fit::LevenbergMarquardtOptions fromTruth;
    for (size_t i : evaluator.varied()) {
        const tessan::fit::ParameterTarget& t = problem.parameters()[i].targets.front();
        fromTruth.start.push_back(truth[size_t(t.index)]);
    }
    const double known = tessan::fit::fitLevenbergMarquardt(evaluator, fromTruth).chi2;

    const auto started = std::chrono::steady_clock::now();
    tessan::fit::Summary s;
    if (global) {
        tessan::fit::GlobalSearchOptions options;
        options.seed = uint64_t(seed);
        options.maxEvaluations = 50000;
        s = tessan::fit::fitGlobalSearch(evaluator, options);
    } else {
        tessan::fit::DifferentialEvolutionOptions options;
        options.seed = uint64_t(seed);
        s = tessan::fit::fitDifferentialEvolution(evaluator, options);
    }
    Outcome outcome;
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    outcome.evaluations = s.evaluations;
    outcome.found = s.chi2 <= std::min(known, s.chi2) * (1 + 1e-6);
    return outcome;
}

void ThickFilmSearch(benchmark::State& state) {
    tessan::standin::Host host;
    tessan::standin::Declarations declarations;
    std::string error;
    if (!tessan::standin::readDeclarationsFile(TESSAN_SOURCE_DIR "/plugin/tessan.xopres", &declarations,
                                               &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<tessan::standin::Plugin> plugin =
        tessan::standin::Plugin::attach(host, XOPMain, declarations);
    const ThickFilm& film = kFilms[state.range(0)];
    const bool global = state.range(1) == 0;
    int found = 0;
    int64_t most = 0;
    double seconds = 0;
    for (auto _ : state) {
        found = 0;
        most = 0;
        seconds = 0;
        for (int seed = 1; seed <= kSeeds; ++seed) {
            const Outcome outcome = searchOnce(*plugin, film, seed, global, &error);
            if (!error.empty()) {
                state.SkipWithError(error.c_str());
                return;
            }
            found += outcome.found ? 1 : 0;
            most = std::max(most, outcome.evaluations);
            seconds += outcome.seconds;
        }
    }
    state.SetLabel(std::string(film.label) + (global ? ", global" : ", de"));
    state.counters["found"] = found;
    state.counters["most_evaluations"] = double(most);
    state.counters["seconds_per_run"] = seconds / kSeeds;
}

BENCHMARK(ThickFilmSearch)
    ->ArgNames({"film", "method"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
