// The chain and the profile band as CSV.
#include "formats/posterior_csv.h"

#include <gtest/gtest.h>

namespace {

TEST(PosteriorCsv, ChainRowsOfTheKeptStepsAndBandRows) {
    tessan::fit::EnsembleChain chain;
    chain.walkers = 2;
    chain.parameters = 2;
    chain.steps = 3;
    // Values run by parameter, then walker, then step. Step 1 of walker 0 starts at index (1 * 2 +
    // 0) * 2 = 4, which gives 5 and 6.
    chain.positions = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5};
    chain.logProbability = {-1, -2, -3, -4, -5, -0.1};
    EXPECT_EQ("step,walker,log_probability,thickness1,d2o.sldBacking\n"
              "1,0,-3,5,6\n1,1,-4,7,8\n"
              "2,0,-5,9,10\n2,1,-0.1,11,12.5\n",
              tessan::cli::chainCsv(chain, 1, 1, {"thickness1", "d2o.sldBacking"}));
    // Starting at step 1 with a stride of 2, the next step would be 3, past the end, so only step
    // 1 remains.
    EXPECT_EQ("step,walker,log_probability,a,b\n1,0,-3,5,6\n1,1,-4,7,8\n",
              tessan::cli::chainCsv(chain, 1, 2, {"a", "b"}));

    const tessan::fit::ProfileBand band{{0, 10}, {1, 2}, {0.5, 1.5}, {1.5, 2.5}};
    // An empty name leaves the column heads bare, while a name becomes a prefix and the bands
    // share one z column.
    EXPECT_EQ("z,median,lower95,upper95\n0,1,0.5,1.5\n10,2,1.5,2.5\n", tessan::cli::profileBandCsv({""}, {band}));
    EXPECT_EQ("z,d2o.median,d2o.lower95,d2o.upper95,h2o.median,h2o.lower95,h2o.upper95\n"
              "0,1,0.5,1.5,1,0.5,1.5\n10,2,1.5,2.5,2,1.5,2.5\n",
              tessan::cli::profileBandCsv({"d2o", "h2o"}, {band, band}));
}

}  // namespace
