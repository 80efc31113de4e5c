#include "fit/methods/fringe_periods.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "fit/problem/instrument.h"  // kPi

namespace tessan::fit {

namespace {

constexpr size_t kFewestPoints = 16;
// Grid points per peak width: enough to find a peak's top by a parabola.
constexpr double kPointsPerWidth = 8.0;
// The transform costs points x distances: both are capped, so that a curve of millions
// of points or bounds of kilometres cost no more than a few tens of milliseconds.
constexpr size_t kMostPoints = 4096;
constexpr size_t kMostDistances = 4096;

// Coefficients c of c0 + c1 t + c2 t^2 fitting y in least squares (3 x 3 normal
// equations, t scaled to [-1, 1] so that they stay well conditioned).
void quadraticFit(const std::vector<double>& t, const std::vector<double>& y, double c[3]) {
    double a[3][4] = {};
    for (size_t i = 0; i < t.size(); ++i) {
        const double p[3] = {1.0, t[i], t[i] * t[i]};
        for (int r = 0; r < 3; ++r) {
            for (int k = 0; k < 3; ++k) a[r][k] += p[r] * p[k];
            a[r][3] += p[r] * y[i];
        }
    }
    for (int col = 0; col < 3; ++col) {  // Gauss-Jordan; the matrix is positive definite
        for (int r = 0; r < 3; ++r) {
            if (r == col) continue;
            const double f = a[r][col] / a[col][col];
            for (int k = col; k < 4; ++k) a[r][k] -= f * a[col][k];
        }
    }
    for (int r = 0; r < 3; ++r) c[r] = a[r][3] / a[r][r];
}

}  // namespace

FringeSpectrum fringeSpectrum(const std::vector<double>& q, const std::vector<double>& r,
                              double maxDistance) {
    FringeSpectrum spectrum;
    if (q.size() < kFewestPoints || r.empty() || !(r[0] > 0)) return spectrum;
    size_t edge = 0;
    while (edge < r.size() && r[edge] > 0.5 * r[0]) ++edge;
    if (edge == r.size()) return spectrum;
    const double from = 1.3 * q[edge];
    size_t above = 0;
    for (double value : q) above += value >= from ? 1 : 0;
    const size_t every = (above + kMostPoints - 1) / kMostPoints;  // >= 1 when any
    std::vector<double> qs, ly;
    for (size_t i = 0, seen = 0; i < q.size(); ++i) {
        if (q[i] < from || seen++ % std::max<size_t>(every, 1) != 0) continue;
        if (!(r[i] > 0) || !std::isfinite(r[i])) return spectrum;
        qs.push_back(q[i]);
        ly.push_back(std::log(r[i] * std::pow(q[i], 4)));
    }
    const size_t n = qs.size();
    if (n < kFewestPoints) return spectrum;
    const double q0 = qs.front(), span = qs.back() - q0;
    if (!(span > 0)) return spectrum;
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i) t[i] = 2 * (qs[i] - q0) / span - 1;
    double c[3];
    quadraticFit(t, ly, c);
    // The modulation under a Hann window, each point weighted by its share of the Q
    // range (trapezoid), so that an uneven grid counts its Q evenly.
    std::vector<double> weighted(n), gaps(n - 1);
    for (size_t i = 0; i < n; ++i) {
        const double share = 0.5 * ((i + 1 < n ? qs[i + 1] : qs[i]) - (i > 0 ? qs[i - 1] : qs[i]));
        const double window = 0.5 - 0.5 * std::cos(2 * kPi * (qs[i] - q0) / span);
        weighted[i] = (std::exp(ly[i] - (c[0] + c[1] * t[i] + c[2] * t[i] * t[i])) - 1) * window * share;
        if (i + 1 < n) gaps[i] = qs[i + 1] - qs[i];
    }
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double nyquist = 0.9 * kPi / gaps[gaps.size() / 2];
    spectrum.width = 2 * kPi / span;
    const double last = std::min(maxDistance, nyquist);
    const double step = std::max(spectrum.width / kPointsPerWidth, last / double(kMostDistances));
    double largest = 0.0;
    for (double d = step; d <= last; d += step) {
        std::complex<double> sum = 0.0;
        for (size_t i = 0; i < n; ++i) sum += weighted[i] * std::polar(1.0, qs[i] * d);
        spectrum.distance.push_back(d);
        spectrum.amplitude.push_back(std::abs(sum));
        largest = std::max(largest, spectrum.amplitude.back());
    }
    if (!(largest > 0)) return {};
    for (double& a : spectrum.amplitude) a /= largest;
    return spectrum;
}

std::vector<FringePeak> fringePeaks(const FringeSpectrum& spectrum, double floor, size_t count) {
    std::vector<FringePeak> peaks;
    const std::vector<double>& a = spectrum.amplitude;
    for (size_t i = 1; i + 1 < a.size(); ++i) {
        if (!(a[i] > a[i - 1] && a[i] >= a[i + 1])) continue;
        // The top of the parabola through the three points.
        const double curvature = a[i - 1] - 2 * a[i] + a[i + 1];
        const double offset = curvature < 0 ? 0.5 * (a[i - 1] - a[i + 1]) / curvature : 0.0;
        const double step = spectrum.distance[1] - spectrum.distance[0];
        peaks.push_back({spectrum.distance[i] + offset * step, a[i]});
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const FringePeak& x, const FringePeak& y) { return x.amplitude > y.amplitude; });
    const double top = peaks.empty() ? 0.0 : peaks.front().amplitude;
    std::vector<FringePeak> kept;
    for (const FringePeak& p : peaks) {
        if (p.amplitude < floor * top || kept.size() == count) break;
        kept.push_back(p);
    }
    return kept;
}

}  // namespace tessan::fit
