/*
 * Lays out a finished fit as a plain-text report for reading in a terminal or a file. The text
 * grows from top to bottom in one string: labelled lines about the fit, the parameter table, then
 * the correlation, dataset and posterior tables where there is something to show. Table cells go
 * through printed for the number and padded for the width, so a header and its rows line up only
 * while they use the same widths and the same conditions. One last pass strips the blanks that the
 * padding leaves at line ends.
 */
#include <cmath>
#include <cstdio>

#include "formats/fit_report.h"
#include "fit/results/log_objective.h"

namespace tessan::cli {

namespace {

// The format must take exactly one double. snprintf cuts a result longer than 63 characters short
// instead of writing past the buffer.
std::string printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Fills text up to width with spaces. Text that already fills the column still gets one space, so
// neighbouring cells never run together, though the rest of that line shifts: 20 characters in a
// column of 20 take 21.
std::string padded(const std::string& text, size_t width) {
    // Width in characters, not bytes: the units hold multi-byte characters.
    size_t shown = 0;
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so they are
    // skipped. "± 0.1" is 6 bytes but counts as 5, and gets 11 spaces in a column of 16.
    for (unsigned char c : text) shown += (c & 0xC0) != 0x80;
    return text + std::string(shown < width ? width - shown : 1, ' ');
}

// An unknown method falls through to plain Levenberg-Marquardt, so a new method needs its own
// branch here.
const char* methodName(const std::string& method) {
    return method == "de"       ? "differential evolution, then Levenberg-Marquardt"
           : method == "global" ? "starts placed by the fringe periods, evolved, then Levenberg-Marquardt"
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

// The columns are padded to their widths; a line ends at its last word.
std::string withoutTrailingSpaces(const std::string& text) {
    // Spaces are dropped when a newline arrives, so a last line without one would keep them; the
    // report always ends in a newline. The removal stops at the previous newline, so blank lines
    // survive.
    std::string trimmed;
    trimmed.reserve(text.size());
    for (char c : text) {
        if (c == '\n') {
            while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
        }
        trimmed += c;
    }
    return trimmed;
}

}  // namespace

// Needs report.problem and report.summary set, and report.posterior.options too when there is a
// posterior summary.
std::string fitReportText(const FitReport& report) {
    const fit::Problem& problem = *report.problem;
    const fit::Summary& s = *report.summary;
    std::string text;
    text += "function      " + report.function + "\n";
    text += "data          " + report.dataName + "\n";
    // As in the JSON report, a single setup is described at the top and several are described
    // dataset by dataset.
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
    text += "chi^2/(n-p)   " + printed("%.6g", s.reducedChi2()) + "\n";
    // Decides both the explanatory line and the extra column, so header and rows agree on whether
    // the Hessian sigma is shown.
    const bool hessian = !s.sigmaHessian.empty();
    // An unweighted fit has no plain sigma column, so the legend must explain the scaled one
    // alone; the table below tests the same flag.
    if (s.unweighted) {
        text += "weights       none: the data have no dR, every dR taken as 1\n";
        text += "sigma scaled  the only sigma that means anything here: (J^T J)^-1 times chi^2/(n-p)\n";
    } else {
        text += "sigma         from (J^T W J)^-1: use it when dR are true standard errors "
                "(chi^2/(n-p) near 1)\n";
        text += "sigma scaled  sigma x sqrt(chi^2/(n-p)): use it when dR are right only up to a "
                "factor, or the model misfits\n";
    }
    if (hessian) {
        text += "sigma hessian from the full Hessian of chi^2: follows chi^2's own curvature where "
                "the model misfits\n";
    }
    text += objectiveText(problem);
    // Each optional column here has its counterpart in the row built at the end of the loop;
    // change a width or a condition in both places.
    text += "\n" + padded("parameter", 20) + padded("value", 24) +
            (s.unweighted ? "" : padded("sigma", 16)) + padded("sigma scaled", 16) +
            (hessian ? padded("sigma hessian", 16) : "") + "unit\n";
    for (size_t i = 0; i < problem.parameters().size(); ++i) {
        const fit::Parameter& p = problem.parameters()[i];
        const double value = s.values.empty() ? p.value : s.values[i];
        // The starting word is for a parameter that was not varied; the loop replaces it when i is
        // found in s.varied. The other two cells stay blank unless a number turns up.
        std::string uncertainty = p.derived ? "derived" : "held", scaled, curvature;
        for (size_t k = 0; k < s.varied.size(); ++k) {
            if (s.varied[k] != i) continue;
            // The order matters: a parameter at its bound says so even if it has a sigma, and NaN
            // is tested before printing so that it reads "not determined" rather than "± nan".
            uncertainty = s.atBound[k]              ? "at bound"
                          : std::isnan(s.sigma[k]) ? "not determined"
                                                    : "± " + printed("%.3g", s.sigma[k]);
            // A scaled sigma that is not finite leaves the cell blank.
            if (std::isfinite(s.sigmaScaled[k])) scaled = "± " + printed("%.3g", s.sigmaScaled[k]);
            if (hessian) {
                // A missing Hessian sigma shows "-" only if the ordinary sigma exists. Where that
                // is NaN as well, the cell stays blank, since "not determined" already says it.
                curvature = std::isfinite(s.sigmaHessian[k])
                                ? "± " + printed("%.3g", s.sigmaHessian[k])
                                : std::isnan(s.sigma[k]) ? "" : "-";
            }
        }
        // Unweighted, the scaled column carries the words as well.
        if (s.unweighted && scaled.empty()) scaled = uncertainty;
        std::string unit = p.unit;
        // The first target decides what kind of quantity this is, so a parameter must have at
        // least one target.
        const fit::ParameterTarget::Kind kind = p.targets.front().kind;
        const bool resolution = kind == fit::ParameterTarget::Kind::DQ ||
                                kind == fit::ParameterTarget::Kind::DQPercent;
        if ((resolution || kind == fit::ParameterTarget::Kind::DTheta) && std::isnan(value)) {
            uncertainty = "not used";
        } else if (resolution) {
            // A resolution width is ambiguous without its convention, so the convention follows
            // the unit.
            unit += report.resolution == fit::Resolution::Sigma ? " (sigma)" : " (FWHM)";
        }
        // The prior shares the last column with the unit, two spaces apart if there is one: unit
        // "s" with mean 10 and sd 0.5 gives "s  prior 10 ± 0.5".
        if (p.prior.given()) {
            unit += (unit.empty() ? "" : "  ") + std::string("prior ") + printed("%.6g", p.prior.mean) +
                    " ± " + printed("%.3g", p.prior.sd);
        }
        text += padded(p.name, 20) + padded(std::isnan(value) ? "-" : printed("%.10g", value), 24) +
                (s.unweighted ? "" : padded(uncertainty, 16)) + padded(scaled, 16) +
                (hessian ? padded(curvature, 16) : "") + unit + "\n";
    }
    const size_t n = s.varied.size();
    // One varied parameter correlates only with itself, so a table starts at two. The size test
    // keeps a missing matrix from being indexed.
    if (n > 1 && s.correlation.size() == n * n) {
        text += "\ncorrelation\n" + std::string(20, ' ');
        // Columns are headed by numbers from 1 to stay narrow, and the rows below repeat the
        // number before the name. Seven characters hold a value such as "+0.987" and one space.
        for (size_t k = 0; k < n; ++k) text += padded(std::to_string(k + 1), 7);
        text += "\n";
        for (size_t a = 0; a < n; ++a) {
            text += padded(std::to_string(a + 1) + " " + problem.parameters()[s.varied[a]].name, 20);
            for (size_t b = 0; b < n; ++b) {
                const double r = s.correlation[a * n + b];
                text += padded(std::isnan(r) ? "-" : printed("%+.3f", r), 7);
            }
            text += "\n";
        }
    }
    // A lone dataset would repeat what the lines at the top say, so this table needs at least two;
    // the JSON report lists even one.
    if (report.datasets.size() > 1) {
        const bool setups = report.setups.size() == report.datasets.size();
        // Without a matching setup for each dataset, chi^2/point becomes the last column and needs
        // no padding.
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
    if (const fit::PosteriorSummary* post = report.posterior.summary) {
        const fit::EnsembleOptions& o = *report.posterior.options;
        text += "\nposterior     " + std::to_string(o.walkers) + " walkers x " +
                std::to_string(report.posterior.steps) + " steps, burn-in " + std::to_string(o.burn) +
                ", thin " + std::to_string(o.thin) + ", seed " + std::to_string(o.seed) + ": " +
                std::to_string(post->samples) + " samples, acceptance " +
                printed("%.2f", report.posterior.acceptanceFraction) + "\n";
        // Without samples there are no medians or intervals to show: the warning says why.
        if (post->samples > 0)
            text += padded("parameter", 20) + padded("median", 16) + padded("68 % interval", 28) +
                    padded("95 % interval", 28) + "tau (steps)\n";
        // The samples test is repeated here so that no rows appear without the header. Both k
        // limits are needed: k picks the name through s.varied and the figures from
        // post->parameters.
        for (size_t k = 0; post->samples > 0 && k < s.varied.size() && k < post->parameters.size(); ++k) {
            const fit::ParameterPosterior& p = post->parameters[k];
            const auto range = [](const fit::Interval& v) {
                return printed("%.6g", v.lower) + " .. " + printed("%.6g", v.upper);
            };
            text += padded(problem.parameters()[s.varied[k]].name, 20) + padded(printed("%.8g", p.median), 16) +
                    padded(range(p.interval68), 28) + padded(range(p.interval95), 28) +
                    printed("%.1f", p.autocorrelation.steps) + (p.autocorrelation.reliable ? "" : " (unreliable)") +
                    "\n";
        }
        // Printed with or without samples, as a sampled posterior can carry a warning too.
        if (!post->warning.empty()) text += "warning: " + post->warning + "\n";
    }
    return withoutTrailingSpaces(text);
}

}  // namespace tessan::cli
