/*
 * Computes a measurement's curve as the weighted sum of its components' curves, one computeModel
 * call each. The components are the consecutive measurements starting at m, one per weight, so m
 * must be the first of its group. Each has its own function, coefficients and host side, but all
 * are evaluated at the same q and resolution.
 */
#include "fit/evaluation/mixture_model.h"

#include "fit/evaluation/model_call.h"

namespace tessan::fit {

int computeMeasurementModel(const standin::Plugin& plugin, const Problem& problem,
                            const std::vector<double>& values, size_t m,
                            const std::vector<double>& q, const std::vector<double>& dqFwhm,
                            std::vector<double>* model) {
    const std::vector<double> weights = problem.mixtureWeights(values.data(), m);
    model->assign(q.size(), 0.0);
    for (size_t c = 0; c < weights.size(); ++c) {
        const Measurement& component = problem.measurements()[m + c];
        std::vector<double> coefficients = component.coefficients, one;
        HostSide side = component.hostSide;
        problem.apply(values.data(), m + c, coefficients.data(), &side);
        const int code =
            computeModel(plugin, *component.function, coefficients, q, dqFwhm, side, &one);
        // Stops at the first failing component. *model may then hold zeros or a partial sum, so it
        // is meaningful only when 0 is returned.
        if (code != 0) return code;
        if (weights.size() == 1) {
            *model = std::move(one);  // bit for bit the one call
            return 0;
        }
        for (size_t i = 0; i < q.size(); ++i) (*model)[i] += weights[c] * one[i];
    }
    return 0;
}

}  // namespace tessan::fit
