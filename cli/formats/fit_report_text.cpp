/*
 * Builds the terminal report of a finished fit as one string, block by block. First come the
 * labelled lines on the method, the counts and chi^2, then the parameter table. The correlation
 * matrix, the dataset table and the posterior follow when the report holds the data for them. The
 * results of varied parameters are stored in the order of the summary's varied list, whose entries
 * are indices into the problem's parameters; every table here goes through that list to join
 * numbers and names.
 */
#include <cmath>
#include <cstdio>

#include "cli/formats/fit_report.h"
#include "fit/results/log_objective.h"

namespace tessan::cli {

namespace {

std::string printed(const char* format, double value) {
    char text[64];
    // Longer output is cut at 63 characters rather than written past the buffer.
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string padded(const std::string& text, size_t width) {
    // Width in characters, not bytes: the units hold multi-byte characters.
    size_t shown = 0;
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so ± adds one to
    // the width although it takes two bytes.
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    // Text that fills or exceeds the width still gets one space, which keeps neighbouring columns
    // apart.
    return text + std::string(shown < width ? width - shown : 1, ' ');
}

const char* methodName(const std::string& method) {
    // Every name other than de and mcmc is described as Levenberg-Marquardt.
    return method == "de"     ? "differential evolution, then Levenberg-Marquardt"
           : method == "mcmc" ? "Levenberg-Marquardt, then ensemble sampling of the posterior"
                              : "Levenberg-Marquardt";
}

// The objective line: what the fit minimised and, for a log fit, the points it left out.
std::string objectiveText(const fit::Problem& problem) {
    const size_t leftOut = fit::logPointsLeftOut(problem);
    if (!fit::fitsLogarithm(problem)) return "objective     chi2: sum(((R - model)/dR)^2)\n";
    return "objective     log: sum((log10 R - log10 model)^2), unweighted; sigma scaled by the residual "
           "variance; " + std::to_string(leftOut) + (leftOut == 1 ? " point" : " points") +
           " with R <= 0 left out\n";
}

}  // namespace

// Both pointers of the report are dereferenced without a test, so the caller must set them and
// keep their objects alive during the call.
std::string fitReportText(const FitReport& report) {
    const fit::Problem& problem = *report.problem;
    const fit::Summary& s = *report.summary;
    std::string text;
    text += "function      " + report.function + "\n";
    text += "data          " + report.dataName + "\n";
    // A single setup is described at the top; with several, each is shown in its row of the
    // dataset table instead.
    if (report.setups.size() == 1) {
        text += "smearing      " + smearingText(report.setups[0]) + "\n";
        text += "Q window      " + windowText(report.setups[0]) + "\n";
    }
    text += "method        " + s.method + " (" + methodName(s.method) + ")\n";
    text += "stopped       " + std::string(fit::stopReasonText(s.stop)) + ": " + s.message + "\n";
    text += "points        " + std::to_string(s.points) + "\n";
    text += "evaluations   " + std::to_string(s.evaluations) + " on " + std::to_string(s.threads) +
            " threads\n";
    text += "seconds       " + printed("%.3f", s.seconds) + "\n";
    text += "chi^2/point   " + printed("%.6g", s.chi2PerPoint()) + "\n";
    text += "chi^2/(n-p)   " + printed("%.6g", s.reducedChi2()) +
            "   (sigma assumes dR are standard errors; scale them by sqrt of this if not)\n";
    // The test for an empty list must come first, as the first element is read right after it.
    if (!problem.measurements().empty() && problem.measurements()[0].unweighted) {
        text += "weights       none: the data have no dR, every dR taken as 1\n";
    }
    text += objectiveText(problem);
    text += "\n" + padded("parameter", 20) + padded("value", 24) + padded("sigma", 16) + "unit\n";
    for (size_t i = 0; i < problem.parameters().size(); ++i) {
        const fit::Parameter& p = problem.parameters()[i];
        // A summary without values makes the report fall back on the problem's own ones.
        const double value = s.values.empty() ? p.value : s.values[i];
        // Stays as it is unless the loop finds this parameter among the varied ones.
        std::string uncertainty = "held";
        for (size_t k = 0; k < s.varied.size(); ++k) {
            if (s.varied[k] != i) continue;
            // The bound is tested first, so a parameter at its bound is reported that way even if
            // it has a sigma. NaN stands for a sigma that could not be determined.
            uncertainty = s.atBound[k]              ? "at bound"
                          : std::isnan(s.sigma[k]) ? "not determined"
                                                    : "± " + printed("%.3g", s.sigma[k]);
        }
        std::string unit = p.unit;
        // Decided by the first target alone, so each parameter needs at least one.
        const fit::ParameterTarget::Kind kind = p.targets.front().kind;
        const bool resolution = kind == fit::ParameterTarget::Kind::DQ ||
                                kind == fit::ParameterTarget::Kind::DQPercent;
        // For the resolution kinds and DTheta a NaN value means that the setting plays no part,
        // and this replaces whatever uncertainty was found above. The value itself is printed as a
        // dash.
        if ((resolution || kind == fit::ParameterTarget::Kind::DTheta) && std::isnan(value)) {
            uncertainty = "not used";
        } else if (resolution) {
            // The unit names the convention because the same number means a different width as
            // sigma and as FWHM.
            unit += report.resolution == fit::Resolution::Sigma ? " (sigma)" : " (FWHM)";
        }
        text += padded(p.name, 20) + padded(std::isnan(value) ? "-" : printed("%.10g", value), 24) +
                padded(uncertainty, 16) + unit + "\n";
    }
    const size_t n = s.varied.size();
    // One varied parameter has nothing to correlate with. The size test guards the indexing below
    // when no matrix was computed.
    if (n > 1 && s.correlation.size() == n * n) {
        text += "\ncorrelation\n" + std::string(20, ' ');
        // Columns carry numbers in place of names to stay narrow; the rows show which name each
        // number stands for.
        for (size_t k = 0; k < n; ++k) text += padded(std::to_string(k + 1), 7);
        text += "\n";
        for (size_t a = 0; a < n; ++a) {
            text += padded(std::to_string(a + 1) + " " + problem.parameters()[s.varied[a]].name, 20);
            for (size_t b = 0; b < n; ++b) {
                // The matrix is stored row by row: with n = 3, row 1 and column 2 are at 1 * 3 + 2
                // = 5.
                const double r = s.correlation[a * n + b];
                text += padded(std::isnan(r) ? "-" : printed("%+.3f", r), 7);
            }
            text += "\n";
        }
    }
    if (report.datasets.size() > 1) {
        // Setups are matched to datasets by position, so they are shown when there is one for
        // each; otherwise the table ends at chi^2/point.
        const bool setups = report.setups.size() == report.datasets.size();
        text += "\n" + padded("dataset", 20) + padded("points", 10) +
                (setups ? padded("chi^2/point", 14) + "smearing; Q window" : "chi^2/point") + "\n";
        for (size_t i = 0; i < report.datasets.size(); ++i) {
            const DatasetFit& d = report.datasets[i];
            const std::string chi2 = printed("%.6g", d.chi2 / static_cast<double>(d.points));
            text += padded(d.label, 20) + padded(std::to_string(d.points), 10) +
                    (setups ? padded(chi2, 14) + smearingText(report.setups[i]) + "; " +
                                  windowText(report.setups[i])
                            : chi2) +
                    "\n";
        }
    }
    // A null summary leaves this block out. When it is set, the options pointer must be set too,
    // as it is dereferenced next.
    if (const fit::PosteriorSummary* post = report.posterior.summary) {
        const fit::EnsembleOptions& o = *report.posterior.options;
        text += "\nposterior     " + std::to_string(o.walkers) + " walkers x " +
                std::to_string(report.posterior.steps) + " steps, burn-in " + std::to_string(o.burn) +
                ", thin " + std::to_string(o.thin) + ", seed " + std::to_string(o.seed) + ": " +
                std::to_string(post->samples) + " samples, acceptance " +
                printed("%.2f", report.posterior.acceptanceFraction) + "\n";
        text += padded("parameter", 20) + padded("median", 16) + padded("68 % interval", 28) +
                padded("95 % interval", 28) + "tau (steps)\n";
        // Stops at the shorter of the two lists, since both are indexed by k.
        for (size_t k = 0; k < s.varied.size() && k < post->parameters.size(); ++k) {
            const fit::ParameterPosterior& p = post->parameters[k];
            const auto range = [](const fit::Interval& v) {
                return printed("%.6g", v.lower) + " .. " + printed("%.6g", v.upper);
            };
            text += padded(problem.parameters()[s.varied[k]].name, 20) + padded(printed("%.8g", p.median), 16) +
                    padded(range(p.interval68), 28) + padded(range(p.interval95), 28) +
                    printed("%.1f", p.autocorrelation.steps) + (p.autocorrelation.reliable ? "" : " (unreliable)") +
                    "\n";
        }
        if (!post->warning.empty()) text += "warning: " + post->warning + "\n";
    }
    return text;
}

}  // namespace tessan::cli
