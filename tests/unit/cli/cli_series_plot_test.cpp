// The series figure: a panel per varied parameter, own before shared, the curves
// without values left out and a fit stopped early drawn apart.
#include "cli/plots/series_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <variant>

namespace {

TEST(SeriesFigure, APanelPerParameterWithTheCurvesThatHaveValues) {
    tessan::cli::SeriesTable table;
    table.valueName = "data_source.sample.sample_parameters.temperature";
    table.valueUnit = "K";
    table.names = {"scale", "thickness1"};
    table.units = {"", "\u00c5"};
    // The name scale comes first in the list but is shared, so its panel has to move behind the
    // one for thickness1.
    table.shared = {"scale"};
    table.rows.push_back({"a.ort", 300, "converged", "", {1.0, 120}, {0.01, 0.2}, 1.1});
    // This row has no values, so its 310 K must not appear in either series.
    table.rows.push_back({"b.ort", 310, "bad input", "b.ort: cannot read", {}, {}, NAN});
    // This fit has values but stopped at its limit, so it goes into the second series. Its
    // thickness has no sigma.
    table.rows.push_back({"c.ort", 320, "evaluation limit", "", {1.0, 124}, {0.01, NAN}, 1.3});
    const tessan::cli::Figure figure = tessan::cli::seriesFigure(table, "series");
    ASSERT_EQ(figure.panels.size(), 2u);
    const tessan::cli::Panel& own = figure.panels[0];
    EXPECT_EQ(own.y.label, "thickness1 (\u00c5)");
    EXPECT_EQ(figure.panels[1].title, "scale: shared by every curve");
    // The axis label keeps only the last part of the dotted key and adds the unit.
    EXPECT_EQ(figure.panels[1].x.label, "temperature (K)");
    // Finished fits form the first series and those stopped early the second.
    ASSERT_EQ(own.series.size(), 2u);
    const auto& converged = std::get<tessan::cli::PointSeries>(own.series[0]);
    const auto& early = std::get<tessan::cli::PointSeries>(own.series[1]);
    EXPECT_EQ(converged.x, std::vector<double>{300});
    EXPECT_EQ(converged.yError, std::vector<double>{0.2});
    EXPECT_EQ(early.x, std::vector<double>{320});
    EXPECT_EQ(early.y, std::vector<double>{124});
    EXPECT_EQ(early.yError, std::vector<double>{0.0});  // no sigma: no bar
}

}  // namespace
