/*
 * Checks a Q range and turns it into equally or geometrically spaced values. qGrid does no
 * checking of its own, so call it only for a range on which qRangeProblem returned an empty
 * string.
 */
#include "cli/model/q_grid.h"

#include <cmath>

namespace tessan::cli {

std::string qRangeProblem(const QRange& range) {
    if (!std::isfinite(range.min) || !std::isfinite(range.max))
        return "QMIN and QMAX must be finite";
    if (range.points < 1) return "N must be at least 1";
    if (range.points > kMaxQPoints) return "N must be at most " + std::to_string(kMaxQPoints);
    if (range.points > 1 && !(range.min < range.max)) return "QMIN must be below QMAX";
    if (range.logSpacing && range.min <= 0) return "--log needs QMIN above 0";
    return "";
}

std::vector<double> qGrid(const QRange& range) {
    std::vector<double> q(static_cast<size_t>(range.points));
    double last = static_cast<double>(range.points > 1 ? range.points - 1 : 1);
    for (size_t i = 0; i < q.size(); ++i) {
        // With min 0.001, max 0.1 and 3 log points, t = 0.5 gives 0.001 * 100^0.5 = 0.01.
        double t = static_cast<double>(i) / last;
        q[i] = range.logSpacing ? range.min * std::pow(range.max / range.min, t)
                                : range.min + (range.max - range.min) * t;
    }
    // Rounding could leave the last value just off max; a single point stays at min.
    if (q.size() > 1) q.back() = range.max;
    return q;
}

}  // namespace tessan::cli
