// Jacobian columns without model evaluations, for the parameters the model is linear in.
// Every fittable function computes scale K(Q) + B, K the (smeared) reflectivity of the
// stack, with B = |background| when the call does not smear and B = background as
// stored when it does (the smearing adds the entry after folding). So at the residuals
// r_i = (R_i - m_i) w_i of a point x
//   d r_i / d background = -w_i dB/d background   (1 smeared, sign(background) unsmeared)
//   d r_i / d scale      = -w_i (m_i - B) / scale = -(w_i (R_i - B) - r_i) / scale
// A parameter is linear when every entry it sets is the scale or the background of a
// measurement whose wave is its layout's (not computed from a sample's model), fitted
// by chi^2 as one structure (no log objective, angle scan or mixed area), and it has no
// prior.
#ifndef TESSAN_FIT_EVALUATION_LINEAR_COLUMNS_H
#define TESSAN_FIT_EVALUATION_LINEAR_COLUMNS_H

#include <cstddef>
#include <vector>

#include "fit/evaluation/evaluator.h"

namespace tessan::fit {

class LinearColumns {
public:
    explicit LinearColumns(const Evaluator& evaluator);

    // Whether varied parameter k enters every model it sets as a scale or a background.
    bool linear(size_t k) const { return !entries_[k].empty(); }

    // Column k of the Jacobian at x, whose residuals are residualsAtX, into
    // jacobian[i * stride + k]. False, with the column untouched, where it has no
    // analytic form: a scale of 0, or an unsmeared background of 0 (|b| has no
    // derivative there).
    bool fill(size_t k, const double* x, const double* residualsAtX, double* jacobian,
              size_t stride) const;

private:
    struct Entry {
        size_t measurement;
        bool scale;  // else the background
    };
    const Evaluator& evaluator_;
    std::vector<std::vector<Entry>> entries_;  // per varied parameter; empty: not linear
};

}  // namespace tessan::fit

#endif
