// Curves of more points than a picture has columns, cut down to the points that change
// what is drawn. Per column of the plot area, a polyline through the first, lowest,
// highest and last of its points covers the same pixels as one through all of them, so
// 10⁷ points become a few thousand.
#ifndef TESSAN_CLI_PLOTS_THINNING_H
#define TESSAN_CLI_PLOTS_THINNING_H

#include <cstddef>
#include <vector>

namespace tessan::cli {

struct DevicePoint {
    double x = 0, y = 0;
};

// `points` in drawing order with x ascending; columns are `columnWidth` wide in the
// same units. Returns the kept points in order.
std::vector<DevicePoint> thinnedPolyline(const std::vector<DevicePoint>& points,
                                         double columnWidth);

}  // namespace tessan::cli

#endif
