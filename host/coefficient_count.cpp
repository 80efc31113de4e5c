#include "host/coefficient_count.h"

#include <cmath>

namespace tessan {

bool readLayerCount(double entry0, int64_t* layerCount) {
    // Any count that large is refused by the length test anyway; stop well inside int64.
    if (!(entry0 > -1.0 && entry0 < 4.0e18)) return false;
    *layerCount = static_cast<int64_t>(entry0);
    return true;
}

int64_t spareGroups(int64_t points, int64_t header, int64_t layerCount) {
    if (points < header) return -1;
    const int64_t afterHeader = points - header;
    if (layerCount > afterHeader / 4) return -1;
    return (afterHeader - 4 * layerCount) / 4;
}

}  // namespace tessan
