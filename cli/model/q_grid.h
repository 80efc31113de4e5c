// Q values for a model curve without measured data.
#ifndef TESSAN_CLI_MODEL_Q_GRID_H
#define TESSAN_CLI_MODEL_Q_GRID_H

#include <cstdint>
#include <string>
#include <vector>

namespace tessan::cli {

struct QRange {
    double min = 0.005;  // 1/Angstrom
    double max = 0.3;
    int64_t points = 300;
    bool logSpacing = false;  // equal ratios instead of equal steps
};

// More points than any plot or fit needs; a larger N is a typing error.
constexpr int64_t kMaxQPoints = 10000000;

// What is wrong with the range, empty when nothing is.
std::string qRangeProblem(const QRange& range);
// `points` values from min to max, both ends included exactly.
std::vector<double> qGrid(const QRange& range);

}  // namespace tessan::cli

#endif
