// A model whose coefficient wave is computed from named parameters of its own (a sample's
// thicknesses, densities, fractions, ...) instead of being set entry by entry. A fit of
// such a measurement varies these parameters, and every evaluation recomputes the wave.
#ifndef TESSAN_FIT_COEFFICIENT_MODEL_H
#define TESSAN_FIT_COEFFICIENT_MODEL_H

#include <string>
#include <vector>

namespace tessan::fit {

struct ModelParameter {
    std::string name;
    std::string unit;
    double value = 0.0;  // the start
    bool varied = false;
    double lower = 0.0, upper = 0.0;
    // Computed from other parameters at every evaluation; never varied.
    bool derived = false;
};

class CoefficientModel {
public:
    virtual ~CoefficientModel() = default;
    virtual const std::vector<ModelParameter>& parameters() const = 0;
    // Writes the whole coefficient wave for `values` (one per parameter, in order; the
    // derived ones are ignored and recomputed). Any thread, concurrently.
    virtual void compute(const double* values, double* coefficients) const = 0;
    // Overwrites the derived entries of `values` (one per parameter) with what the others
    // give, for reports of a fitted point.
    virtual void resolve(double* values) const = 0;
};

}  // namespace tessan::fit

#endif
