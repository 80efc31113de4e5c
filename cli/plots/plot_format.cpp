/*
 * Picks the format from the lowercased text starting at the path's last dot; a dot before the last
 * slash belongs to a directory, so out.d/plot counts as having no extension.
 */
#include "cli/plots/plot_format.h"

#include "formats/text_file.h"

namespace tessan::cli {

std::optional<PlotFormat> plotFormatFor(const std::string& path) {
    size_t dot = path.rfind('.');
    size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return PlotFormat::Svg;
    std::string extension = lowercase(path.substr(dot));
    if (extension == ".svg") return PlotFormat::Svg;
    if (extension == ".pdf") return PlotFormat::Pdf;
    if (extension == ".png") return PlotFormat::Png;
    return std::nullopt;
}

}  // namespace tessan::cli
