// Draws a Figure with cairo, as an SVG, PDF or PNG file's bytes.
#ifndef TESSAN_CLI_PLOTS_FIGURE_RENDERER_H
#define TESSAN_CLI_PLOTS_FIGURE_RENDERER_H

#include <string>

#include "cli/plots/figure.h"
#include "cli/plots/plot_format.h"

namespace tessan::cli {

// Lines of millions of points are thinned to what the plot area can show; a panel
// whose series show nothing says so in its middle. A PNG has two pixels per point of
// the figure's size. False with cairo's reason when drawing failed.
bool renderFigure(const Figure& figure, PlotFormat format, std::string* bytes,
                  std::string* error);

}  // namespace tessan::cli

#endif
