/*
 * Reduces the y values of each series to three flags and turns them into at most one warning per
 * series, in panel and series order. Error bars and x values play no part in this. The label
 * helpers serve the warnings and the legend alike.
 */
#include "cli/plots/figure.h"

#include <cmath>

namespace tessan::cli {

namespace {

// What the values of a series hold, for the warnings.
struct Contents {
    bool finite = false;    // some value is finite
    bool nonzero = false;   // some finite value is not zero
    bool positive = false;  // some finite value is above zero
    void add(double value) {
        // NaN compares unequal to zero and infinity is above it, so without this return either
        // could set the later flags.
        if (!std::isfinite(value)) return;
        finite = true;
        nonzero = nonzero || value != 0.0;
        positive = positive || value > 0.0;
    }
    void add(const std::vector<double>& values) {
        for (double value : values) add(value);
    }
};

Contents valuesOf(const Series& series) {
    Contents contents;
    if (const auto* line = std::get_if<LineSeries>(&series)) contents.add(line->y);
    if (const auto* points = std::get_if<PointSeries>(&series)) contents.add(points->y);
    if (const auto* band = std::get_if<BandSeries>(&series)) {
        // Both edges share one set of flags: a band from 0 to 0.2 counts as positive.
        contents.add(band->low);
        contents.add(band->high);
    }
    if (const auto* steps = std::get_if<StepSeries>(&series)) contents.add(steps->counts);
    if (const auto* density = std::get_if<DensitySeries>(&series)) contents.add(density->values);
    return contents;
}

}  // namespace

const std::string& seriesLabel(const Series& series) {
    // The spelled-out reference return type matters: a deduced one would copy the label and leave
    // the caller a dangling reference.
    return std::visit([](const auto& kind) -> const std::string& { return kind.label; }, series);
}

std::vector<size_t> legendSeries(const Panel& panel) {
    std::vector<size_t> listed;
    for (size_t s = 0; s < panel.series.size(); ++s)
        if (!seriesLabel(panel.series[s]).empty() && !std::holds_alternative<DensitySeries>(panel.series[s]))
            listed.push_back(s);
    return listed;
}

std::vector<std::string> figureWarnings(const Figure& figure) {
    std::vector<std::string> warnings;
    for (const Panel& panel : figure.panels) {
        for (const Series& series : panel.series) {
            Contents contents = valuesOf(series);
            std::string name = "'" + seriesLabel(series) + "'";
            if (!panel.title.empty()) name += " in '" + panel.title + "'";
            // A density's values are cell contents, not heights on the y axis, so a log scale does
            // not rule them out.
            bool logY = panel.y.scale == Scale::Log10 &&
                        !std::holds_alternative<DensitySeries>(series);
            // From emptiest to fullest, first match wins: no values gives the first warning, {0,
            // 0} the second even on a log axis, {0, -1} the third there and none on a linear one.
            if (!contents.finite) {
                warnings.push_back(name + " has no finite value to plot");
            } else if (!contents.nonzero) {
                warnings.push_back(name + " is zero everywhere");
            } else if (logY && !contents.positive) {
                warnings.push_back(name + " has no positive value for the log axis");
            }
        }
    }
    return warnings;
}

}  // namespace tessan::cli
