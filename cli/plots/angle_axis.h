// A figure of an angle scan drawn against the measured 2θ instead of Q: the lab's own
// axis, on which the footprint's rise and the critical angle are read directly.
#ifndef TESSAN_CLI_PLOTS_ANGLE_AXIS_H
#define TESSAN_CLI_PLOTS_ANGLE_AXIS_H

#include <vector>

#include "cli/plots/figure.h"

namespace tessan::cli {

// Every series of every panel drawn at the points' Q (`q`, the x values the figure was
// made with) is moved to 2θ = 2 theta (degrees), and the x axes say so. The rise of
// Q with θ keeps the points' order.
void drawAgainstTwoTheta(const std::vector<double>& q, const std::vector<double>& theta, Figure* figure);

}  // namespace tessan::cli

#endif
