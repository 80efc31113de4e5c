/*
 * Searches for a fit by placing layer thicknesses on the fringe peaks of the first measurement's
 * curve. Combinations of peaks are scored against all interface distances, and each of the best
 * gets a differential evolution in a box narrowed around it, then a Levenberg-Marquardt polish
 * over the full bounds. The best polish is then moved by fringe steps, one thickness at a time,
 * for as long as that lowers chi2. The stages share one Search, which holds the evaluation budget,
 * the best summary and the request to stop. Without peaks to read, one evolution over the whole
 * box takes the entire budget.
 */
#include "fit/methods/global_search.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "fit/methods/differential_evolution.h"
#include "fit/methods/fringe_periods.h"
#include "fit/methods/levenberg_marquardt.h"
#include "fit/problem/instrument.h"  // kPi
#include "fit/results/covariance.h"

namespace tessan::fit {

namespace {

// Peaks read from the spectrum: the strongest, down to this fraction of the largest.
constexpr size_t kMostPeaks = 12;
constexpr double kPeakFloor = 0.03;
// Assignments scored at most, and distance-to-peak comparisons over all of them; with
// more, each layer keeps fewer of the strongest peaks.
constexpr double kMostAssignments = 200000;
constexpr double kMostComparisons = 2e7;
// What a predicted distance that falls on no peak costs, against peak heights <= 1.
constexpr double kUnexplainedCost = 0.05;
// A peak's position is uncertain by half its resolution, and refraction shifts it by
// up to this fraction of the distance.
constexpr double kRefractionShift = 0.015;
// Default population per varied parameter, used when the options give none: 4 varied parameters
// make 24 members.
constexpr int kMembersPerParameter = 6;
// Each seed's draws for candidate c are another stream of the same seed.
constexpr uint64_t kCandidateStream = 0x9e3779b97f4a7c15ULL;

double secondsSince(std::chrono::steady_clock::time_point started) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

// One layer of the first measurement, from the fronting side.
struct Layer {
    // Counts in the order of evaluator.varied(), so it also indexes lower(), upper() and start(),
    // but not problem.parameters().
    int varied = -1;     // index into x, or -1 when held
    double held = 0.0;   // its thickness when held, Å
};

// The layers of measurement 0 and which of their thicknesses are varied.
std::vector<Layer> layersOf(const Evaluator& evaluator) {
    const Problem& problem = evaluator.problem();
    const Measurement& m = problem.measurements()[0];
    std::vector<Layer> layers;
    for (const LayoutEntry& entry :
         expandLayout(m.function->layout, problem.layers(0), problem.blockLayers(0))) {
        // The expected name advances with each layer found: thickness1 first, then thickness2.
        // Entries must therefore appear in ascending order, and everything else in the layout is
        // passed over.
        if (entry.name != "thickness" + std::to_string(layers.size() + 1)) continue;
        Layer layer;
        // The measurement's own coefficient stands unless a parameter targets this entry; then the
        // parameter's value replaces it below, even when that parameter is held.
        layer.held = m.coefficients[size_t(entry.index)];
        for (size_t i = 0; i < problem.parameters().size(); ++i) {
            for (const ParameterTarget& t : problem.parameters()[i].targets) {
                if (t.measurement != 0 || t.kind != ParameterTarget::Kind::Coefficient ||
                    t.index != entry.index)
                    continue;
                layer.held = problem.parameters()[i].value;
                const std::vector<size_t>& varied = evaluator.varied();
                const auto at = std::find(varied.begin(), varied.end(), i);
                // Turns the index among all parameters into a position among the varied ones,
                // which is how x is laid out.
                if (at != varied.end()) layer.varied = int(at - varied.begin());
            }
        }
        layers.push_back(layer);
    }
    return layers;
}

// Half-width of the match between a predicted distance and a peak, and of the narrowed box. With a
// width of 10 Å, a distance of 200 Å gets 5 + 3 = 8 Å.
double tolerance(const FringeSpectrum& spectrum, double distance) {
    return 0.5 * spectrum.width + kRefractionShift * distance;
}

// Thicknesses (one per varied layer with peaks in its bounds, NaN for the others) of
// the best-scoring assignments, best first.
std::vector<std::vector<double>> bestAssignments(const Evaluator& evaluator,
                                                 const std::vector<Layer>& layers,
                                                 const FringeSpectrum& spectrum,
                                                 const std::vector<FringePeak>& peaks,
                                                 size_t wanted) {
    const size_t p = evaluator.variedCount();
    // Per layer the peaks inside its bounds, strongest first.
    std::vector<std::vector<double>> options(layers.size());
    // A double, because the product can outgrow 64 bits: 12 peaks for each of 20 layers give about
    // 4e21.
    double combinations = 1;
    for (size_t l = 0; l < layers.size(); ++l) {
        // A held layer keeps an empty list, which counts as one combination and is scored at its
        // held thickness.
        if (layers[l].varied < 0) continue;
        const size_t k = size_t(layers[l].varied);
        // The peaks arrive strongest first and the lists keep that order, so the pop_back below
        // drops the weakest.
        for (const FringePeak& peak : peaks) {
            if (peak.distance >= evaluator.lower()[k] && peak.distance <= evaluator.upper()[k])
                options[l].push_back(peak.distance);
        }
        combinations *= double(std::max<size_t>(1, options[l].size()));
    }
    const double interfaces = double(layers.size() + 1);
    const double comparisons = 0.5 * interfaces * (interfaces - 1) * double(peaks.size());
    // The floor of 1 lets the trimming end, since lists cut down to one peak each give exactly one
    // combination.
    const double most = std::max(1.0, std::min(kMostAssignments, kMostComparisons / comparisons));
    // Each pass takes one peak from every list that has more than one. Six layers with 12 peaks
    // each start at 12^6, about 3 million; 21 distances times 12 peaks allow about 79365
    // assignments, so the lists shrink to 6 peaks each, 46656 combinations.
    while (combinations > most) {
        combinations = 1;
        for (std::vector<double>& o : options) {
            if (o.size() > 1) o.pop_back();
            combinations *= double(std::max<size_t>(1, o.size()));
        }
    }
    struct Scored {
        double score;
        std::vector<double> x;  // per varied parameter; NaN where no peak applies
    };
    std::vector<Scored> scored;
    std::vector<size_t> choice(layers.size(), 0);
    const double reach = spectrum.distance.empty() ? 0.0 : spectrum.distance.back();
    // Visits every combination once. The body runs before the first advance, so even layers
    // without a choice yield one assignment. Two layers may take the same peak.
    for (bool more = true; more;) {
        std::vector<double> thickness(layers.size());
        Scored s{0.0, std::vector<double>(p, std::numeric_limits<double>::quiet_NaN())};
        for (size_t l = 0; l < layers.size(); ++l) {
            thickness[l] = options[l].empty() ? layers[l].held : options[l][choice[l]];
            // A varied layer without a peak in its bounds is scored at its start value but stays
            // NaN in x, which tells narrowedProblem to leave its bounds as they are.
            if (layers[l].varied >= 0 && !options[l].empty()) s.x[size_t(layers[l].varied)] = thickness[l];
            else if (layers[l].varied >= 0) thickness[l] = evaluator.start()[size_t(layers[l].varied)];
        }
        // Interface depths, then the distance of every pair: layers of 100 and 50 Å give depths 0,
        // 100, 150 and distances 100, 150, 50.
        std::vector<double> z{0.0}, distances;
        for (double t : thickness) z.push_back(z.back() + t);
        for (size_t a = 0; a < z.size(); ++a) {
            for (size_t b = a + 1; b < z.size(); ++b) distances.push_back(z[b] - z[a]);
        }
        // The break counts a peak once, however many distances fall on it. With peaks at 100 Å
        // (height 1) and 150 Å (0.6) and a width of 10 Å, the layers 100 and 50 score 1.6, less
        // 0.05 for the distance 50 that meets no peak: 1.55.
        for (const FringePeak& peak : peaks) {
            for (double d : distances) {
                if (std::fabs(peak.distance - d) <= tolerance(spectrum, d)) {
                    s.score += peak.amplitude;
                    break;
                }
            }
        }
        for (double d : distances) {
            // Beyond the last grid distance the spectrum could not show a peak, so its absence
            // costs nothing.
            if (d > reach) continue;
            bool onPeak = false;
            for (const FringePeak& peak : peaks)
                onPeak = onPeak || std::fabs(peak.distance - d) <= tolerance(spectrum, d);
            if (!onPeak) s.score -= kUnexplainedCost;
        }
        scored.push_back(std::move(s));
        more = false;
        // Advances the choices like an odometer, the first layer fastest. A list that wraps
        // returns to its strongest peak and carries to the next layer; when all have wrapped, more
        // stays false and the loop ends.
        for (size_t l = 0; l < layers.size() && !more; ++l) {
            if (options[l].size() <= 1) continue;
            if (++choice[l] < options[l].size()) more = true;
            else choice[l] = 0;
        }
    }
    // Stable, so equal scores keep the order of enumeration, which begins with the strongest peak
    // of every layer, and the result is reproducible.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    std::vector<std::vector<double>> best;
    for (size_t i = 0; i < scored.size() && best.size() < wanted; ++i) best.push_back(scored[i].x);
    return best;
}

// The evolution of one assignment: the thicknesses narrowed around its peaks.
struct Narrowed {
    // A copy, so narrowing one candidate leaves the evaluator's problem and the other candidates
    // untouched.
    Problem problem;
    std::vector<double> start;
};

Narrowed narrowedProblem(const Evaluator& evaluator, const FringeSpectrum& spectrum,
                         const std::vector<double>& assignment) {
    Narrowed n{evaluator.problem(), evaluator.start()};
    std::string ignored;
    for (size_t k = 0; k < assignment.size(); ++k) {
        const Parameter& parameter = evaluator.problem().parameters()[evaluator.varied()[k]];
        double lo = evaluator.lower()[k], hi = evaluator.upper()[k];
        if (!std::isnan(assignment[k])) {
            const double w = tolerance(spectrum, assignment[k]);
            // The box never leaves the original bounds: a peak at 200 Å with a tolerance of 8 Å
            // and bounds 150 to 205 gives 192 to 205. The peak was chosen inside the bounds, so lo
            // stays at or below hi.
            lo = std::max(lo, assignment[k] - w);
            hi = std::min(hi, assignment[k] + w);
            n.start[k] = assignment[k];
        }
        n.problem.vary(parameter.name, lo, hi, &ignored);
        n.problem.setValue(parameter.name, std::clamp(n.start[k], lo, hi), &ignored);
    }
    return n;
}

// The running best and the evaluations of every stage.
struct Search {
    const Evaluator& evaluator;
    const GlobalSearchOptions& options;
    std::chrono::steady_clock::time_point started;
    // Subtracted in used(), so evaluations made before this search do not count against its limit.
    int64_t before = 0;        // the main evaluator's count at the start
    int64_t elsewhere = 0;     // evaluations of the narrowed problems' evaluators
    Summary best;
    bool haveBest = false;
    bool interrupted = false;
    int step = 0;

    int64_t used() const { return evaluator.evaluations() - before + elsewhere; }
    int64_t left() const { return options.maxEvaluations - used(); }

    // Wraps the caller's callback so that all stages report as one run, with a single step count
    // and clock. A negative offset marks a fit on another evaluator, whose count used() does not
    // hold yet and is added here: 300 used and 120 reported give 420. The callback keeps `this`,
    // so the Search must outlive the fit.
    ProgressCallback forward(const char* stage, int64_t offset) {
        if (!options.progress) return {};
        return [this, stage, offset](const Progress& p) {
            Progress shifted = p;
            shifted.stage = stage;
            shifted.step = ++step;
            shifted.evaluations = used() + (offset < 0 ? p.evaluations : 0);
            shifted.seconds = secondsSince(started);
            if (haveBest) shifted.bestChi2PerPoint = std::min(p.bestChi2PerPoint, best.chi2PerPoint());
            const bool go = options.progress(shifted);
            // Once set, the flag stays set, and it keeps later candidates and polishes from
            // starting.
            interrupted = interrupted || !go;
            return go;
        };
    }

    // Levenberg-Marquardt over the full bounds from x; kept when it is the best so far.
    bool polish(const std::vector<double>& x) {
        if (left() < 1 || interrupted) return false;
        LevenbergMarquardtOptions lm;
        lm.start = x;
        lm.maxEvaluations = left();
        lm.progress = forward("polish", 0);
        Summary s = fitLevenbergMarquardt(evaluator, lm);
        // A plugin failure replaces even a good best, so that its code reaches the caller through
        // the summary.
        if (s.stop == StopReason::Failed && s.pluginCode != 0) {
            best = std::move(s);
            haveBest = true;
            return false;
        }
        // A significant fall only: rounding does not make a new minimum.
        const bool better = !haveBest || s.chi2 < best.chi2 - 1e-9 * best.chi2;
        if (better) {
            best = std::move(s);
            haveBest = true;
        }
        return better;
    }

    // Picks the varied parameters out of the full list of values, in the order of x. Needs a best
    // summary.
    std::vector<double> bestX() const {
        std::vector<double> x;
        for (size_t i : evaluator.varied()) x.push_back(best.values[i]);
        return x;
    }
};

}  // namespace

bool GlobalSearchOptions::valid(const Evaluator& evaluator, std::string* why) const {
    if (candidates < 1 || generations < 1) {
        *why = "the search needs at least one candidate and one generation";
        return false;
    }
    // Must match the choice of members in fitGlobalSearch, or the checks below would judge another
    // population than the one that runs.
    const int members = population > 0 ? population
                                       : kMembersPerParameter * int(evaluator.variedCount());
    if (members < 5) {
        *why = "the population needs at least 5 members";
        return false;
    }
    if (maxEvaluations < members) {
        *why = "the evaluation limit must allow at least one population";
        return false;
    }
    return true;
}

Summary fitGlobalSearch(const Evaluator& evaluator, const GlobalSearchOptions& options) {
    // Created before anything is evaluated, so the clock and the count cover the whole call.
    Search search{evaluator, options, std::chrono::steady_clock::now(), evaluator.evaluations(), 0, {},
                  false, false, 0};
    Summary refused;
    refused.method = "global";
    refused.threads = evaluator.threads();
    if (!options.valid(evaluator, &refused.message)) return refused;

    const size_t p = evaluator.variedCount();
    const int members =
        options.population > 0 ? options.population : kMembersPerParameter * int(p);
    const std::vector<Layer> layers = layersOf(evaluator);
    double reach = 0.0;  // the thickest film the bounds allow, Å
    bool anyVaried = false;
    for (const Layer& layer : layers) {
        if (layer.varied < 0) {
            reach += layer.held;
        } else {
            reach += evaluator.upper()[size_t(layer.varied)];
            anyVaried = true;
        }
    }
    const Measurement& first = evaluator.problem().measurements()[0];
    std::vector<double> q, r;
    for (size_t i : evaluator.problem().window(0)) {
        q.push_back(first.q[i]);
        r.push_back(first.r[i]);
    }
    const FringeSpectrum spectrum = anyVaried ? fringeSpectrum(q, r, reach) : FringeSpectrum{};
    const std::vector<FringePeak> peaks = fringePeaks(spectrum, kPeakFloor, kMostPeaks);
    std::vector<std::vector<double>> assignments;
    // With peaks there is at least one assignment, as the options demand at least one candidate;
    // an empty list below therefore means no peaks.
    if (!peaks.empty())
        assignments = bestAssignments(evaluator, layers, spectrum, peaks, size_t(options.candidates));

    if (assignments.empty()) {
        // Nothing to place the search by: evolution over the whole box.
        DifferentialEvolutionOptions de;
        de.seed = options.seed;
        de.population = members;
        de.maxEvaluations = options.maxEvaluations;
        de.progress = options.progress;
        Summary s = fitDifferentialEvolution(evaluator, de);
        s.method = "global";
        s.message = "no fringes of a varied layer thickness to read, so differential evolution: " + s.message;
        return s;
    }

    // Evolution in each narrowed box, a share of what is left each, then the polish.
    std::vector<double> evolvedBest;  // the best member when no polish ran
    double evolvedChi2 = std::numeric_limits<double>::infinity();
    for (size_t c = 0; c < assignments.size() && !search.interrupted; ++c) {
        // Divides what is left now, so savings and overruns pass to later candidates. With 9000
        // left for three, the first may evolve for 3000; if its polish brings the total to 5000,
        // the second gets 4000 / 2 = 2000.
        const int64_t share = search.left() / int64_t(assignments.size() - c);
        if (share < members) break;
        Narrowed narrowed = narrowedProblem(evaluator, spectrum, assignments[c]);
        std::vector<double> from;
        {
            Evaluator local(evaluator.plugin(), narrowed.problem, evaluator.threads());
            DifferentialEvolutionOptions de;
            // Unsigned arithmetic wraps, so any seed works. The c + 1 gives the first candidate a
            // stream apart from the plain seed too.
            de.seed = options.seed + kCandidateStream * (c + 1);
            de.population = members;
            de.maxGenerations = options.generations;
            de.maxEvaluations = share;
            // Left to search.polish, which works in the full bounds and can leave the narrowed
            // box.
            de.polish = false;
            de.progress = search.forward("global", -1);
            const int64_t offset = search.elsewhere;
            Summary evolved = fitDifferentialEvolution(local, de);
            // Added only once the evolution has ended; during it the progress callback adds the
            // running count itself, and doing both would count twice.
            search.elsewhere = offset + local.evaluations();
            if (evolved.stop == StopReason::Failed && evolved.pluginCode != 0) {
                evolved.method = "global";
                evolved.evaluations = search.used();
                evolved.seconds = secondsSince(search.started);
                return evolved;
            }
            if (evolved.values.empty()) continue;
            for (size_t i : evaluator.varied()) from.push_back(evolved.values[i]);
            if (evolved.chi2 < evolvedChi2) evolvedChi2 = evolved.chi2, evolvedBest = from;
        }
        search.polish(from);
        if (search.haveBest && search.best.pluginCode != 0) break;
    }

    // Hops of half and one fringe period at the largest Q, one thickness at a time.
    const double order = kPi / q.back();  // Å
    int hops = 0;
    // Each success starts again at the first layer from the new best. The loop ends when no shift
    // helps, and polish refuses further work once the budget is spent or a stop was requested.
    for (bool improved = search.haveBest; improved && search.best.pluginCode == 0;) {
        improved = false;
        for (const Layer& layer : layers) {
            if (layer.varied < 0 || improved) continue;
            const size_t k = size_t(layer.varied);
            for (double shift : {order, -order, 2 * order, -2 * order}) {
                std::vector<double> x = search.bestX();
                x[k] = std::clamp(x[k] + shift, evaluator.lower()[k], evaluator.upper()[k]);
                if (search.polish(x)) {
                    improved = true;
                    ++hops;
                    break;
                }
            }
        }
    }

    Summary summary = std::move(search.best);
    summary.method = "global";
    summary.threads = evaluator.threads();
    // No polish ran: the run was stopped during an evolution, or the budget was too small. The
    // summary is then filled at the best evolved member, or at the start point when there is none.
    if (!search.haveBest) {
        summary.stop = search.interrupted ? StopReason::Interrupted : StopReason::EvaluationLimit;
        summary.message = search.interrupted ? "stopped on request"
                                             : "the evaluation limit left no room for a polish";
        const Evaluation outcome = fillUncertainties(
            evaluator, evolvedBest.empty() ? evaluator.start() : evolvedBest, &summary);
        if (outcome.status == Evaluation::Status::PluginFailed) {
            summary.stop = StopReason::Failed;
            summary.pluginCode = outcome.code;
        }
    } else if (summary.pluginCode == 0) {
        if (search.interrupted) {
            summary.stop = StopReason::Interrupted;
        } else if (search.left() < 1 && summary.stop == StopReason::Converged) {
            // The last polish converged, but with no evaluations left the hops could not be tried
            // to the end, so the limit is reported instead.
            summary.stop = StopReason::EvaluationLimit;
        }
        std::string read;
        for (size_t i = 0; i < peaks.size() && i < 6; ++i)
            read += (i ? ", " : "") + std::to_string(int(std::lround(peaks[i].distance)));
        const auto counted = [](size_t n, const char* what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
        };
        summary.message = "the fringes put interfaces " + read + " Å apart; " +
                          counted(assignments.size(), "placement") + " evolved and polished, " +
                          counted(size_t(hops), "fringe hop") + "; the last polish: " +
                          summary.message;
    }
    // Read after fillUncertainties, so that evaluations it adds to the evaluator's count are
    // included.
    summary.evaluations = search.used();
    summary.seconds = secondsSince(search.started);
    return summary;
}

}  // namespace tessan::fit
