/*
 * Reads the Q offset and resolution of a direct model call and builds the Q wave handed to the
 * plug-in. toHostSide sorts dq into a single number or a column with one value per Q point, and
 * refuses unusable input with ValueError. qWaveFor then takes that result, shifts Q and, for a
 * smeared function, appends the resolutions behind it.
 */
#include "python/host_side_arguments.h"

#include <string>

#include "fit/problem/choice_check.h"
#include "fit/problem/host_side_check.h"
#include "python/double_array.h"

namespace py = pybind11;

namespace tessan::python {

// Each accepted name needs its own branch here. The list of choices serves only to word the
// refusal.
fit::Resolution toResolution(const std::string& resolution) {
    if (resolution == "fwhm") return fit::Resolution::Fwhm;
    if (resolution == "sigma") return fit::Resolution::Sigma;
    throw py::value_error(fit::choiceProblem("resolution", fit::resolutionChoices(), resolution));
}

namespace {

// A number given as a Python or numpy scalar (or a 0-d array): true with its value;
// false for anything with dimensions. ValueError naming `argument` for non-real values.
bool toScalar(py::handle value, const char* argument, double* number) {
    // ensure gives an empty handle for something numpy cannot convert. That counts as "not a
    // scalar" too, and the caller decides what to do with it.
    py::array array = py::array::ensure(value);
    if (!array || array.ndim() != 0) return false;
    // Only floats and signed or unsigned integers pass. True has kind 'b' and a complex number
    // 'c', so both are refused.
    char kind = array.dtype().kind();
    if (kind != 'f' && kind != 'i' && kind != 'u') {
        throw py::value_error(std::string(argument) + " must be a real number");
    }
    *number = py::cast<double>(value);
    return true;
}

void throwIfProblem(const std::string& why) {
    if (!why.empty()) throw py::value_error(why);
}

}  // namespace

// Checks value by value so that the message can name the culprit, as in "dq[3]".
void checkResolutionColumn(const double* dq, int64_t points, const char* argument) {
    for (int64_t i = 0; i < points; ++i) {
        throwIfProblem(fit::resolutionProblem(std::string(argument) + "[" + std::to_string(i) + "]", dq[i]));
    }
}

HostSideArguments toHostSide(py::handle dq, double qOffset, py::handle dqPercent,
                             const std::string& resolution, int64_t points) {
    HostSideArguments host;
    if (std::string why = fit::qOffsetProblem("q_offset", qOffset); !why.empty()) {
        throw py::value_error(why);
    }
    host.side.qOffset = qOffset;
    host.side.resolution = toResolution(resolution);
    if (!dqPercent.is_none()) {
        // Both would set the resolution, so giving the two together is refused before either is
        // read.
        if (!dq.is_none()) throw py::value_error(fit::bothGiven("dq", "dq_percent"));
        if (!toScalar(dqPercent, "dq_percent", &host.side.dQPercent)) {
            throw py::value_error("dq_percent must be a number");
        }
    } else if (!dq.is_none() && !toScalar(dq, "dq", &host.side.dQ)) {
        // Reached when dq is not a scalar; a scalar was already stored in side.dQ by the condition
        // above.
        host.dqColumn = toDoubleArray(dq, "dq");
        // The column is matched to Q by index, so the lengths must agree: 99 values for 100 points
        // are refused.
        if (host.dqColumn.size() != points) {
            throw py::value_error("dq has " + std::to_string(host.dqColumn.size()) +
                                  " values; q has " + std::to_string(points));
        }
        host.hasColumn = true;
        checkResolutionColumn(host.dqColumn.data(), points, "dq");
    }
    // A NaN would read as "no resolution" and smear nothing.
    if (!dqPercent.is_none()) throwIfProblem(fit::resolutionProblem("dq_percent", host.side.dQPercent));
    // A column is left out here because its values were checked one by one above.
    if (!dq.is_none() && !host.hasColumn) throwIfProblem(fit::resolutionProblem("dq", host.side.dQ));
    return host;
}

// Returns a wave of N points, or 2N when smeared: first the shifted Q, then the resolution of each
// point.
py::array_t<double> qWaveFor(const py::array_t<double>& q, const HostSideArguments& host,
                             bool smeared) {
    const int64_t points = static_cast<int64_t>(q.size());
    // With nothing to change, the caller's own array is returned without a copy, so the result
    // must not be written to.
    if (!smeared && host.side.qOffset == 0.0) return q;
    py::array_t<double> wave(smeared ? 2 * points : points);
    double* x = wave.mutable_data();
    const double* column = host.hasColumn ? host.dqColumn.data() : nullptr;
    // A column in sigma is turned into the FWHM the plug-in takes.
    const double columnToFwhm =
        host.side.resolution == fit::Resolution::Sigma ? fit::kFwhmPerSigma : 1.0;
    // Has to finish first, because the next loop takes the resolution at the shifted Q. With Q of
    // 0.01 and 0.02 and an offset of 0.001, a smeared wave starts with 0.011 and 0.021, and its
    // resolutions go to x[2] and x[3].
    for (int64_t i = 0; i < points; ++i) x[i] = q.data()[i] + host.side.qOffset;
    for (int64_t i = 0; smeared && i < points; ++i) {
        // Without a column the last argument is 0, and the resolution has to come from host.side.
        x[points + i] =
            fit::callResolution(host.side, x[i], column != nullptr ? column[i] * columnToFwhm : 0.0);
    }
    return wave;
}

}  // namespace tessan::python
