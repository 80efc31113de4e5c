// The corner plot of a chain: its panels, their densities, their layout, and a rendered
// picture.
#include "cli/plots/corner_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "cli/plots/figure_layout.h"
#include "cli/plots/figure_renderer.h"
#include "fit/methods/keyed_random.h"

namespace {

// Two walkers of three parameters, the second following the first closely (strong
// positive correlation), the third independent and as small as a background (1e-7 to
// 3e-7), whose tick values need a power of ten.
tessan::fit::EnsembleChain correlatedChain(int64_t steps) {
    tessan::fit::EnsembleChain chain;
    chain.walkers = 2;
    chain.parameters = 3;
    chain.steps = steps;
    for (int64_t s = 0; s < steps; ++s) {
        for (int w = 0; w < 2; ++w) {
            tessan::fit::KeyedRandom random(1, static_cast<uint64_t>(s), static_cast<uint64_t>(w));
            const double a = random.uniform();
            chain.positions.insert(chain.positions.end(),
                                   {a, a + 0.05 * random.uniform(), 1e-7 + 2e-7 * random.uniform()});
            chain.logProbability.push_back(0);
        }
    }
    return chain;
}

TEST(CliCornerPlot, HistogramsOnTheDiagonalPairDensitiesBelow) {
    const auto chain = correlatedChain(2000);
    const std::vector<std::string> names = {"thickness1", "sld1", "roughness1"};
    const auto summary = tessan::fit::summarisePosterior(chain, 100, 1, names);
    const tessan::cli::Figure figure = tessan::cli::cornerPlot(chain, 100, 1, summary, names);
    ASSERT_EQ(6u, figure.panels.size());  // 3 histograms, 3 pairs
    EXPECT_EQ(3, figure.rows);
    double histogramIntegral = 0;
    for (const tessan::cli::Panel& panel : figure.panels) {
        const auto& place = panel.place;
        EXPECT_LE(place.column, place.row);
        if (place.row == place.column) {
            const auto& steps = std::get<tessan::cli::StepSeries>(panel.series.front());
            if (place.row == 0)
                for (size_t b = 0; b < steps.counts.size(); ++b)
                    histogramIntegral += steps.counts[b] * (steps.edges[b + 1] - steps.edges[b]);
        } else if (place.row == 1 && place.column == 0) {
            // sld1 against thickness1: the mass lies along the diagonal.
            const auto& d = std::get<tessan::cli::DensitySeries>(panel.series.front());
            double onDiagonal = 0, total = 0;
            for (int y = 0; y < d.rows; ++y)
                for (int x = 0; x < d.columns; ++x) {
                    const double v = d.values[static_cast<size_t>(y * d.columns + x)];
                    total += v;
                    if (std::abs(x - y) <= 3) onDiagonal += v;
                }
            EXPECT_GT(onDiagonal, 0.9 * total);
        } else if (place.row == 2 && place.column == 0) {
            // The corner: axis labels only along the bottom row and the left column.
            EXPECT_EQ("thickness1", panel.x.label);
            EXPECT_EQ("roughness1", panel.y.label);
        }
    }
    // A probability density, not counts: it integrates to the central 99 % the axes show.
    EXPECT_NEAR(0.99, histogramIntegral, 0.005);
    std::string svg, error;
    ASSERT_TRUE(tessan::cli::renderFigure(figure, tessan::cli::PlotFormat::Svg, &svg, &error)) << error;
    EXPECT_NE(std::string::npos, svg.find("<svg"));
}

// What a reader needs of the picture: square panels of one size, at least three ticks
// on every axis, values only along the outer edges and never over each other or over
// an axis label.
TEST(CliCornerPlot, SquarePanelsWithReadableTicksAndLabels) {
    const auto chain = correlatedChain(2000);
    const std::vector<std::string> names = {"thickness1", "sld1", "background"};
    const auto summary = tessan::fit::summarisePosterior(chain, 100, 1, names);
    const tessan::cli::Figure figure = tessan::cli::cornerPlot(chain, 100, 1, summary, names);
    const std::vector<tessan::cli::PanelLayout> layouts = tessan::cli::layoutFigure(figure);
    const double side = layouts[0].frame.width;
    EXPECT_GE(side, 110);
    const auto widest = [](const tessan::cli::AxisLayout& axis) {
        double width = 0;
        for (const std::string& label : axis.tickLabels)
            width = std::max(width, tessan::cli::estimatedTextWidth(label, tessan::cli::kTickLabelSize));
        return width;
    };
    for (size_t p = 0; p < figure.panels.size(); ++p) {
        const tessan::cli::Panel& panel = figure.panels[p];
        const tessan::cli::PanelLayout& layout = layouts[p];
        const bool diagonal = panel.place.row == panel.place.column;
        SCOPED_TRACE("row " + std::to_string(panel.place.row) + ", column " + std::to_string(panel.place.column));
        EXPECT_NEAR(side, layout.frame.width, 1e-9);
        EXPECT_NEAR(side, layout.frame.height, 1e-9);
        EXPECT_GE(layout.x.ticks.size(), 3u);
        EXPECT_GE(layout.y.ticks.size(), 3u);
        EXPECT_EQ(panel.place.row == 2, layout.x.labelled);
        EXPECT_EQ(diagonal || panel.place.column == 0, layout.y.labelled);
        EXPECT_EQ(diagonal, layout.yOnRight);
        // Neighbouring x values stand apart.
        double previousRight = -1e9;
        for (size_t t = 0; t < layout.x.ticks.size(); ++t) {
            if (!layout.x.labelled || layout.x.tickLabels[t].empty()) continue;
            const double half =
                tessan::cli::estimatedTextWidth(layout.x.tickLabels[t], tessan::cli::kTickLabelSize) / 2;
            EXPECT_GT(layout.px(layout.x.ticks[t]) - half, previousRight);
            previousRight = layout.px(layout.x.ticks[t]) + half;
        }
        // The rotated y label clear of the widest value: ascent 11 points, descent 3.
        if (layout.y.labelled && !layout.y.label.empty()) {
            const double clear = tessan::cli::kTickLabelGap + widest(layout.y);
            if (layout.yOnRight) {
                EXPECT_GT(layout.yLabelBaseline - 11, layout.frame.right() + clear);
            } else {
                EXPECT_LT(layout.yLabelBaseline + 3, layout.frame.left - clear);
                EXPECT_GT(layout.yLabelBaseline - 11, 0);
            }
        }
    }
    // The background reads in units of 10^-7 across the bottom row, and its title says
    // the median and the interval's half-width in the same units.
    size_t last = 0;
    while (figure.panels[last].place.row != 2 || figure.panels[last].place.column != 2) ++last;
    EXPECT_EQ("background (\u00d710\u207b\u2077)", layouts[last].x.label);
    EXPECT_EQ(0u, figure.panels[last].title.find("background\n("));
}

}  // namespace
