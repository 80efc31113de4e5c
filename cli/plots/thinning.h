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

// Takes the points one by one in drawing order with x ascending, keeping only what a
// column `columnWidth` wide (in the same units) needs, so that a long curve is never
// held whole.
class PolylineThinner {
public:
    explicit PolylineThinner(double columnWidth) : columnWidth_(columnWidth) {}
    void add(DevicePoint point);
    // The kept points in order; the thinner starts afresh.
    std::vector<DevicePoint> finish();

private:
    void closeColumn();

    double columnWidth_;
    std::vector<DevicePoint> kept_;
    // The open column: its first, lowest, highest and last points, in arrival order.
    bool open_ = false;
    double column_ = 0;
    DevicePoint first_, lowest_, highest_, last_;
    size_t count_ = 0, lowestAt_ = 0, highestAt_ = 0;
};

// All at once: `points` in drawing order with x ascending.
std::vector<DevicePoint> thinnedPolyline(const std::vector<DevicePoint>& points,
                                         double columnWidth);

}  // namespace tessan::cli

#endif
