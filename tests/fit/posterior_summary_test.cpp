// Posterior summaries of hand-made chains.
#include "fit/results/posterior_summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A chain of one parameter and two walkers whose values are the step number (walker 0)
// and minus it (walker 1).
tessan::fit::EnsembleChain countingChain(int64_t steps) {
    // Positions are laid out step by step, and within a step walker by walker, so step s of walker
    // w sits at index 2s + w.
    tessan::fit::EnsembleChain chain;
    chain.walkers = 2;
    chain.parameters = 1;
    chain.steps = steps;
    for (int64_t s = 0; s < steps; ++s) {
        chain.positions.push_back(static_cast<double>(s));
        chain.positions.push_back(-static_cast<double>(s));
        // One log probability per walker, so this array grows in step with the positions.
        chain.logProbability.insert(chain.logProbability.end(), {0.0, 0.0});
    }
    return chain;
}

TEST(PosteriorSummary, KeepsTheStepsAfterTheBurnInThinned) {
    const auto chain = countingChain(10);
    // Of steps 0 to 9, a burn-in of 3 drops 0, 1 and 2, and thinning by 3 then takes 3, 6 and 9.
    // The first step after the burn-in is itself kept.
    EXPECT_EQ((std::vector<int64_t>{3, 6, 9}), tessan::fit::keptSteps(chain, 3, 3));
    // A burn-in as long as the chain leaves an empty list.
    EXPECT_EQ((std::vector<int64_t>{}), tessan::fit::keptSteps(chain, 10, 1));
    const auto summary = tessan::fit::summarisePosterior(chain, 4, 2, {"x"});
    EXPECT_EQ(3, summary.keptSteps);
    // Steps 4, 6 and 8 from each of two walkers make six samples.
    EXPECT_EQ(6, summary.samples);
    // Samples 4, 6, 8, -4, -6, -8.
    EXPECT_DOUBLE_EQ(0.0, summary.parameters[0].median);
    EXPECT_DOUBLE_EQ(0.0, summary.parameters[0].mean);
    // The mean is 0, so the squares sum to 232; dividing by n - 1 = 5, not by 6, gives the sample
    // variance 46.4.
    EXPECT_DOUBLE_EQ((2 * 16 + 2 * 36 + 2 * 64) / 5.0, summary.covariance[0]);
}

TEST(PosteriorSummary, PercentilesInterpolateBetweenOrderStatistics) {
    const std::vector<double> sorted = {1, 2, 4, 8};
    EXPECT_EQ(1, tessan::fit::percentileOfSorted(sorted, 0));
    EXPECT_EQ(8, tessan::fit::percentileOfSorted(sorted, 1));
    // The fraction is scaled by n - 1 = 3: 0.5 lands at position 1.5, halfway between 2 and 4.
    EXPECT_DOUBLE_EQ(3, tessan::fit::percentileOfSorted(sorted, 0.5));
    // 5/6 of 3 is position 2.5, halfway between 4 and 8.
    EXPECT_DOUBLE_EQ(6, tessan::fit::percentileOfSorted(sorted, 5.0 / 6));
    EXPECT_TRUE(std::isnan(tessan::fit::percentileOfSorted({}, 0.5)));
}

TEST(PosteriorSummary, WarnsWhenTheChainCannotSupportItsNumbers) {
    // A drift is one long correlation: no window fits in 40 steps.
    const auto drifting = tessan::fit::summarisePosterior(countingChain(40), 0, 1, {"thickness1"});
    EXPECT_FALSE(drifting.parameters[0].autocorrelation.reliable);
    EXPECT_NE(std::string::npos, drifting.warning.find("too short"));
    EXPECT_NE(std::string::npos, drifting.warning.find("thickness1"));
    // All five steps fall in the burn-in, so the summary must give NaN and a warning instead of
    // numbers.
    const auto burnt = tessan::fit::summarisePosterior(countingChain(5), 5, 1, {"x"});
    EXPECT_EQ(0, burnt.samples);
    EXPECT_NE(std::string::npos, burnt.warning.find("burn-in"));
    EXPECT_TRUE(std::isnan(burnt.parameters[0].median));
    // Thinned down to one step: samples there are, but no autocorrelation time.
    const auto oneStep = tessan::fit::summarisePosterior(countingChain(40), 10, 100, {"x"});
    // From step 10 in strides of 100 only step 10 is left, with one sample from each of the two
    // walkers.
    EXPECT_EQ(2, oneStep.samples);
    EXPECT_EQ(std::string::npos, oneStep.warning.find("no samples"));
    EXPECT_NE(std::string::npos, oneStep.warning.find("only one step"));
}

}  // namespace
