/*
 * Reduces a polyline to at most four points per column while it streams in. add collects the open
 * column's extremes, and a point in another column, or finish, makes closeColumn move them to the
 * kept list.
 */
#include "cli/plots/thinning.h"

#include <cmath>

namespace tessan::cli {

void PolylineThinner::add(DevicePoint point) {
    // A width of zero or less puts everything into one column.
    double column = columnWidth_ > 0 ? std::floor(point.x / columnWidth_) : 0;
    if (open_ && column != column_) closeColumn();
    if (!open_) {
        open_ = true;
        column_ = column;
        first_ = lowest_ = highest_ = point;
        count_ = lowestAt_ = highestAt_ = 0;
    }
    // Strict comparisons keep the first of equal extremes.
    if (point.y < lowest_.y) {
        lowest_ = point;
        lowestAt_ = count_;
    }
    if (point.y > highest_.y) {
        highest_ = point;
        highestAt_ = count_;
    }
    last_ = point;
    ++count_;
}

void PolylineThinner::closeColumn() {
    // The four in the order the line passes them, each once.
    const size_t lastAt = count_ - 1;
    const bool lowFirst = lowestAt_ < highestAt_;
    const DevicePoint points[] = {first_, lowFirst ? lowest_ : highest_,
                                  lowFirst ? highest_ : lowest_, last_};
    const size_t at[] = {0, lowFirst ? lowestAt_ : highestAt_, lowFirst ? highestAt_ : lowestAt_,
                         lastAt};
    // The indices never decrease, so duplicates are neighbours: y values 5, 1, 9 give 0, 1, 2, 2
    // and keep three points.
    for (int i = 0; i < 4; ++i) {
        if (i == 0 || at[i] != at[i - 1]) kept_.push_back(points[i]);
    }
    open_ = false;
}

std::vector<DevicePoint> PolylineThinner::finish() {
    if (open_) closeColumn();
    std::vector<DevicePoint> kept;
    kept.swap(kept_);
    return kept;
}

std::vector<DevicePoint> thinnedPolyline(const std::vector<DevicePoint>& points,
                                         double columnWidth) {
    PolylineThinner thinner(columnWidth);
    for (const DevicePoint& point : points) thinner.add(point);
    return thinner.finish();
}

}  // namespace tessan::cli
