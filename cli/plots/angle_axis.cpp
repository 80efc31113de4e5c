/*
 * Switches an already built figure from Q to 2θ by replacing the x values of its line and point
 * series, then relabels the x axis of just those panels where something moved.
 */
#include "cli/plots/angle_axis.h"

#include <type_traits>
#include <variant>

namespace tessan::cli {

void drawAgainstTwoTheta(const std::vector<double>& q, const std::vector<double>& theta, Figure* figure) {
    std::vector<double> twoTheta;
    for (double t : theta) twoTheta.push_back(2 * t);
    for (Panel& panel : figure->panels) {
        bool moved = false;
        for (Series& series : panel.series) {
            std::visit(
                [&](auto& s) {
                    using T = std::decay_t<decltype(s)>;
                    if constexpr (std::is_same_v<T, LineSeries> || std::is_same_v<T, PointSeries>) {
                        // The whole vector must match exactly, so a curve on other x values, such
                        // as depth, stays put.
                        if (s.x == q) {
                            s.x = twoTheta;
                            moved = true;
                        }
                    }
                },
                series);
        }
        if (moved) panel.x.label = "2\u03b8 (\u00b0)";
    }
}

}  // namespace tessan::cli
