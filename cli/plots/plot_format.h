// The picture formats a figure is drawn in, chosen by a file name's extension.
#ifndef TESSAN_CLI_PLOTS_PLOT_FORMAT_H
#define TESSAN_CLI_PLOTS_PLOT_FORMAT_H

#include <optional>
#include <string>

namespace tessan::cli {

enum class PlotFormat { Svg, Pdf, Png };

// From the file name's extension in any letter case: .svg, .pdf or .png. A name
// without an extension (/dev/stdout, a FIFO) gets SVG; empty for any other extension.
std::optional<PlotFormat> plotFormatFor(const std::string& path);

}  // namespace tessan::cli

#endif
