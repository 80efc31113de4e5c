#include "fit/evaluation/linear_columns.h"

#include <cmath>

#include "kernels/model/layer_model.h"

namespace tessan::fit {

namespace {

struct HeaderIndices {
    int64_t scale, background;
};

HeaderIndices headerIndices(CoefficientLayout layout) {
    switch (layout) {
        case CoefficientLayout::Real:
            return {real_layout::kScale, real_layout::kBackground};
        case CoefficientLayout::Absorbing:
            return {absorbing_layout::kScale, absorbing_layout::kBackground};
        case CoefficientLayout::Magnetic:
            break;
    }
    return {magnetic_layout::kScale, magnetic_layout::kBackground};
}

}  // namespace

LinearColumns::LinearColumns(const Evaluator& evaluator)
    : evaluator_(evaluator), entries_(evaluator.variedCount()) {
    const Problem& problem = evaluator.problem();
    for (size_t k = 0; k < evaluator.variedCount(); ++k) {
        const Parameter& parameter = problem.parameters()[evaluator.varied()[k]];
        std::vector<Entry> entries;
        // A prior adds a row of its own, which the differences give.
        if (parameter.prior.given()) continue;
        for (const ParameterTarget& target : parameter.targets) {
            const Measurement& measurement = problem.measurements()[target.measurement];
            const HeaderIndices header = headerIndices(measurement.function->layout);
            // The model is scale K + B only for a plain chi^2 fit of one structure: not
            // through a sample's model, a log objective, an angle scan's footprint and
            // lines, or a mixed area's sum.
            const bool direct = target.kind == ParameterTarget::Kind::Coefficient &&
                                measurement.coefficientModel == nullptr &&
                                measurement.objective == Objective::ChiSquared &&
                                !measurement.instrument.angleSpace() && !measurement.joinsPrevious &&
                                problem.components(target.measurement) <= 1;
            if (!direct || (target.index != header.scale && target.index != header.background)) {
                entries.clear();
                break;
            }
            entries.push_back({target.measurement, target.index == header.scale});
        }
        entries_[k] = std::move(entries);
    }
}

bool LinearColumns::fill(size_t k, const double* x, const double* residualsAtX, double* jacobian,
                         size_t stride) const {
    const Problem& problem = evaluator_.problem();
    const std::vector<double> values = evaluator_.allValues(x);
    // Each measurement the parameter sets, with d(model)/d(parameter) = a (m - B) + c:
    // a = 1/scale for a scale, c = dB/d(background) for a background (both when one
    // parameter sets both entries of a measurement).
    struct Term {
        size_t measurement;
        double a = 0, c = 0, added = 0;
    };
    std::vector<Term> terms;
    for (const Entry& entry : entries_[k]) {
        const Measurement& measurement = problem.measurements()[entry.measurement];
        std::vector<double> coefficients = measurement.coefficients;
        HostSide side = measurement.hostSide;
        problem.apply(values.data(), entry.measurement, coefficients.data(), &side);
        const HeaderIndices header = headerIndices(measurement.function->layout);
        const double scale = coefficients[static_cast<size_t>(header.scale)];
        const double background = coefficients[static_cast<size_t>(header.background)];
        const bool smeared = evaluator_.measuredPoints(entry.measurement).smeared;
        Term* term = nullptr;
        for (Term& t : terms) {
            if (t.measurement == entry.measurement) term = &t;
        }
        if (term == nullptr) {
            terms.push_back({entry.measurement});
            term = &terms.back();
        }
        term->added = smeared ? background : std::fabs(background);
        if (entry.scale) {
            if (scale == 0) return false;
            term->a += 1.0 / scale;
        } else {
            if (!smeared && background == 0) return false;
            term->c += smeared ? 1.0 : std::copysign(1.0, background);
        }
    }
    // Rows of the measurements it does not set, and of priors, do not depend on it.
    for (size_t i = 0; i < evaluator_.residualCount(); ++i) jacobian[i * stride + k] = 0.0;
    for (const Term& term : terms) {
        const Evaluator::MeasuredPoints points = evaluator_.measuredPoints(term.measurement);
        for (size_t i = 0; i < points.count; ++i) {
            const double w = points.weight[i];
            const double r = residualsAtX[points.offset + i];
            // w (m - B) = w (R - B) - r, so that the model need not be formed.
            const double scaled = w * (points.r[i] - term.added) - r;
            jacobian[(points.offset + i) * stride + k] = -(term.a * scaled + term.c * w);
        }
    }
    return true;
}

}  // namespace tessan::fit
