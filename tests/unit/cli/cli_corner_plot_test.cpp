// The corner plot of a chain: its panels, their counts, and a rendered picture.
#include "cli/plots/corner_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "cli/plots/figure_renderer.h"
#include "fit/methods/keyed_random.h"

namespace {

// Two walkers of three parameters, the second following the first closely (strong
// positive correlation), the third independent.
tessan::fit::EnsembleChain correlatedChain(int64_t steps) {
    tessan::fit::EnsembleChain chain;
    chain.walkers = 2;
    chain.parameters = 3;
    chain.steps = steps;
    for (int64_t s = 0; s < steps; ++s) {
        for (int w = 0; w < 2; ++w) {
            tessan::fit::KeyedRandom random(1, static_cast<uint64_t>(s), static_cast<uint64_t>(w));
            const double a = random.uniform();
            chain.positions.insert(chain.positions.end(), {a, a + 0.05 * random.uniform(), random.uniform()});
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
    double histogramTotal = 0;
    for (const tessan::cli::Panel& panel : figure.panels) {
        const auto& place = panel.place;
        EXPECT_LE(place.column, place.row);
        if (place.row == place.column) {
            const auto& steps = std::get<tessan::cli::StepSeries>(panel.series.front());
            if (place.row == 0) for (double c : steps.counts) histogramTotal += c;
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
    // Within the central 99 % that the axes show.
    EXPECT_NEAR(0.99 * 1900 * 2, histogramTotal, 10);
    std::string svg, error;
    ASSERT_TRUE(tessan::cli::renderFigure(figure, tessan::cli::PlotFormat::Svg, &svg, &error)) << error;
    EXPECT_NE(std::string::npos, svg.find("<svg"));
}

}  // namespace
