// Draws a Figure with cairo, as an SVG, PDF or PNG file's bytes.
#ifndef TESSAN_CLI_PLOTS_FIGURE_RENDERER_H
#define TESSAN_CLI_PLOTS_FIGURE_RENDERER_H

#include <optional>
#include <string>

#include "cli/plots/figure.h"

namespace tessan::cli {

enum class PlotFormat { Svg, Pdf, Png };

// From the file name's extension in any letter case: .svg, .pdf or .png. A name
// without an extension (/dev/stdout, a FIFO) gets SVG; empty for any other extension.
std::optional<PlotFormat> plotFormatFor(const std::string& path);

// Lines of millions of points are thinned to what the plot area can show; a panel
// whose series show nothing says so in its middle. A PNG has two pixels per point of
// the figure's size. False with cairo's reason when drawing failed.
bool renderFigure(const Figure& figure, PlotFormat format, std::string* bytes,
                  std::string* error);

}  // namespace tessan::cli

#endif
