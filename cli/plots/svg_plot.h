// A self-contained SVG plot of curves and measured points against Q, for a browser.
#ifndef TESSAN_CLI_PLOTS_SVG_PLOT_H
#define TESSAN_CLI_PLOTS_SVG_PLOT_H

#include <string>
#include <vector>

namespace tessan::cli {

struct PlotCurve {
    std::string label;
    std::vector<double> x, y;  // drawn in ascending x; a gap where y cannot be shown
};

struct PlotPoints {
    std::string label;
    std::vector<double> x, y;
    std::vector<double> yError;  // half-length of each error bar; empty: no bars
};

struct Plot {
    std::string title;
    std::string xLabel;
    std::string yLabel;
    // The y axis shows log10 of the values; values that are not positive are left out
    // and error bars that reach below zero run to the bottom of the plot.
    bool logY = true;
    std::vector<PlotCurve> curves;
    std::vector<PlotPoints> points;
};

std::string renderSvgPlot(const Plot& plot);

}  // namespace tessan::cli

#endif
