#include "cli/plots/thinning.h"

#include <cmath>
#include <cstdint>

namespace tessan::cli {

std::vector<DevicePoint> thinnedPolyline(const std::vector<DevicePoint>& points,
                                         double columnWidth) {
    if (points.size() <= 4 || !(columnWidth > 0)) return points;
    std::vector<DevicePoint> kept;
    size_t start = 0;
    while (start < points.size()) {
        double column = std::floor(points[start].x / columnWidth);
        size_t end = start, lowest = start, highest = start;
        while (end < points.size() && std::floor(points[end].x / columnWidth) == column) {
            if (points[end].y < points[lowest].y) lowest = end;
            if (points[end].y > points[highest].y) highest = end;
            ++end;
        }
        // The four in the order the line passes them.
        size_t last = end - 1;
        size_t first = lowest < highest ? lowest : highest;
        size_t second = lowest < highest ? highest : lowest;
        size_t previous = SIZE_MAX;
        for (size_t index : {start, first, second, last}) {
            if (index != previous) kept.push_back(points[index]);
            previous = index;
        }
        start = end;
    }
    return kept;
}

}  // namespace tessan::cli
