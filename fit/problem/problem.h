// A fitting problem, apart from any method that solves it: the measurements, each a
// block of residuals with its own function call, data, Q window and resolution, and a
// table of named parameters, each held or varied between bounds, each mapped to the
// entries it sets in one or more measurements.
#ifndef TESSAN_FIT_PROBLEM_H
#define TESSAN_FIT_PROBLEM_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fit/problem/bounds_check.h"
#include "fit/problem/coefficient_model.h"
#include "fit/problem/fit_function.h"
#include "fit/problem/host_side.h"
#include "fit/problem/instrument.h"

namespace tessan::fit {

// The measured columns of one curve.
struct Curve {
    std::vector<double> q, r, dr, dq;  // as in Measurement
    std::vector<int> lines;
    std::string source;
};

// How the residuals of a measurement are formed: (R - model) / dR, or, for data whose
// errors are not to be trusted (lab X-ray curves over eight decades),
// log10 R - log10 model unweighted, the points with R <= 0 left out.
enum class Objective { ChiSquared, Log };

// One measured curve and the model compared with it.
struct Measurement {
    // Prefix of its parameter names ("h2o.sldBacking") in a problem of several
    // measurements; the first measurement's may stay empty.
    std::string label;
    const FitFunction* function = nullptr;
    std::vector<double> coefficients;  // the model's starting coefficient wave
    // When set, the wave is computed from this model's named parameters, which take the
    // place of the layout's entries as the measurement's parameters.
    std::shared_ptr<const CoefficientModel> coefficientModel;
    HostSide hostSide;
    std::vector<double> q;   // measured Q, 1/Å
    std::vector<double> r;   // measured reflectivity
    std::vector<double> dr;  // its standard uncertainties; empty: only with `unweighted`
    std::vector<double> dq;  // the data's resolution column as FWHM (1/Å); may be empty
    std::vector<int> lines;  // source line per point for messages; may be empty
    std::string source;      // the data's name for messages
    std::string modelSource;  // the model's name for messages; may be empty
    // Points with qMin <= Q <= qMax (measured Q) enter the objective.
    double qMin = -std::numeric_limits<double>::infinity();
    double qMax = std::numeric_limits<double>::infinity();
    bool unweighted = false;  // every dR taken as 1
    // A spin pair (Tessan_bmagAll) only: q, r, dr, dq above are the spin-up curve,
    // fitted against the real part of the call's output, and this is the spin-down
    // curve, fitted against the imaginary part, in the same Q window. One call gives
    // both, so the pair shares every parameter.
    Curve spinDown;
    // A mixed area: this measurement is one more laterally separate structure of the
    // measurement before it (a film with holes, domains), whose areas are summed
    // incoherently, R = sum w_i R_i, each R_i one plug-in call with its own film. It is
    // compared with the first component's data (its own data fields are ignored),
    // and has no residuals of its own. Spin pairs are not mixed.
    bool joinsPrevious = false;
    // The start of this component's area fraction w_i, in [0, 1]; the components'
    // starts sum to 1 (the last one's is the rest, whatever is given for it).
    double weight = 1.0;
    // A mixture's first component: the label of its dataset (the components' labels
    // name their parameters); empty: its own label.
    std::string mixtureLabel;
    // An angle scan (instrument.angleSpace()): theta holds each point's measured
    // incidence angle (degrees), dtheta the data's divergence column (degrees, FWHM;
    // may be empty), and q the nominal Q of theta at the first line, for the window
    // and reports; the model is evaluated at the angles (fit/evaluation/instrument_call.h).
    Instrument instrument;
    std::vector<double> theta, dtheta;
    Objective objective = Objective::ChiSquared;
};

// An angle scan's own checks, which addMeasurement makes and reflect makes for the one
// curve it computes: angles one per point and finite, wavelength lines and footprint
// lengths usable, no Q offset or constant dQ, a function of one curve, and a function
// that smears when a divergence or a spread is given. True for Q data without angles.
bool checkAngleScan(const Measurement& m, std::string* error);

// Where a parameter's value goes.
struct ParameterTarget {
    // ModelParameter: a parameter of the measurement's coefficient model. Fraction: the
    // share of a mixed area's remaining weight taken by this component (see
    // Problem::mixtureWeights).
    enum class Kind {
        Coefficient, QOffset, DQ, DQPercent, ModelParameter, Fraction,
        ThetaOffset, DTheta, BeamWidth, SampleLength,  // angle scans
    };
    size_t measurement = 0;
    Kind kind = Kind::Coefficient;
    int64_t index = 0;  // coefficient index for Kind::Coefficient, parameter of the model's
};

// Knowledge of a parameter from elsewhere (a substrate roughness, an instrument
// resolution): a Gaussian of this mean and standard deviation, in the parameter's unit.
// It enters the fit as one more residual (mean - value) / sd, a point of its own.
struct GaussianPrior {
    double mean = std::numeric_limits<double>::quiet_NaN();
    double sd = std::numeric_limits<double>::quiet_NaN();
    bool given() const { return sd == sd; }
};

struct Parameter {
    std::string name;
    std::string unit;  // empty for pure numbers
    // The start, or the fitted value in a Summary. NaN for a host-side resolution that
    // is not used.
    double value = 0.0;
    bool varied = false;
    double lower = std::numeric_limits<double>::quiet_NaN();  // bounds, when varied
    double upper = std::numeric_limits<double>::quiet_NaN();
    std::vector<ParameterTarget> targets;
    bool derived = false;  // an expression of other parameters of its model: never varied
    GaussianPrior prior;  // none unless given
};

// Setting up a problem of N measurements takes time and memory linear in N: names and
// labels are looked up in hash tables, sharing compacts the table once per name, and
// each measurement keeps the list of the targets it receives, so apply() and
// validate() do not walk every parameter of every other measurement.
class Problem {
public:
    // Adds a measurement and one parameter for every entry of its coefficient layout
    // (the layer count, entry 0, is never one) and for its host side. Refuses a
    // coefficient wave that does not fit the layout, data columns of different lengths,
    // Q or R that are not finite, data without dR unless `unweighted`, dR that is not
    // positive and finite, a Q window without points, a label already used, and a spin
    // pair without its spin-down curve (or a spin-down curve for another function); for
    // an angle scan, angles that do not match the points, a spin pair, and a footprint
    // without its two lengths.
    bool addMeasurement(Measurement measurement, std::string* error);

    const std::vector<Measurement>& measurements() const { return measurements_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }

    // -1 for an unknown name.
    int indexOf(const std::string& name) const;
    // "unknown parameter 'x'; the names are a, b, ..." for a name not in the table.
    bool setValue(const std::string& name, double value, std::string* error);
    bool vary(const std::string& name, double lower, double upper, std::string* error);
    bool hold(const std::string& name, std::string* error);
    // A Gaussian prior on `name`: refused for an unknown name and in priorProblem's words
    // for a mean that is not finite or an sd that is not positive and finite.
    bool setPrior(const std::string& name, double mean, double sd, std::string* error);
    // Makes `name` (a layout or host-side name) one parameter of every measurement:
    // their label.name parameters become one named `name`, valued as the first
    // measurement's. Refused for an unknown name and when the name is held by one
    // measurement and varied by another; with one unlabelled measurement nothing changes.
    bool share(const std::string& name, std::string* error);
    // Shares every name of the first measurement's layout and host side but `own`; a
    // single labelled measurement's shared names lose their label.
    bool shareAllExcept(const std::vector<std::string>& own, std::string* error);

    // One parameter for entries of several measurements (co-refinement): `other`'s
    // entries are set from `keep` from now on, and `other` leaves the table. Refused for
    // an unknown name, a name tied to itself, or parameters of different units.
    bool tie(const std::string& keep, const std::string& other, std::string* error);

    // Mixed areas. The weights of the components that start at measurement `head`,
    // from the fractions in `values` (problem order), by stick-breaking: w_1 = f_1,
    // w_i = f_i (1 - f_1) ... (1 - f_(i-1)), the last component the rest. Each
    // fraction varies in [0, 1] independently of the others, and every such point is a
    // set of weights >= 0 summing to 1; with two components, f_1 is the first's weight.
    // {1} for a measurement that is no mixture.
    std::vector<double> mixtureWeights(const double* values, size_t head) const;
    // The components of the mixture starting at head (1 for a plain measurement), and
    // whether measurement m is a later component of one.
    size_t components(size_t head) const;
    bool joinsPrevious(size_t m) const { return measurements_[m].joinsPrevious; }

    std::vector<size_t> variedIndices() const;
    // Points inside the Q windows, over all measurements (a mixture's once).
    size_t residualCount() const;
    // Indices of the points of measurement m inside its window.
    const std::vector<size_t>& window(size_t m) const { return windows_[m]; }
    // The same for the spin-down curve of a spin pair; empty for other measurements.
    const std::vector<size_t>& spinDownWindow(size_t m) const { return spinDownWindows_[m]; }
    // Points of measurement m inside its Q window that a log objective leaves out
    // because their R <= 0.
    size_t logLeftOut(size_t m) const { return logLeftOut_[m]; }
    // How many layers and block layers measurement m's coefficient wave holds.
    int64_t layers(size_t m) const { return layers_[m]; }
    int64_t blockLayers(size_t m) const { return blockLayers_[m]; }

    // Everything that makes a problem unsolvable, checked before any work: nothing
    // varied, bounds not finite, lo >= hi or wider than kWidestBounds, a start outside
    // its bounds, as many varied parameters as points or more, a constant resolution
    // for a function that does not smear, dQ varied without a start, a dQ or
    // dQPercent (value or lower bound) below 0, dQ together with dQPercent, a prior
    // on a held parameter; for an angle scan a thetaOffset that is not finite, a
    // dTheta below 0 or varied without a start, and footprint lengths (value or lower
    // bound) not above 0.
    bool validate(std::string* error) const;

    // Writes `values` (one per parameter, problem order) into measurement m's
    // coefficients and host side.
    void apply(const double* values, size_t m, double* coefficients, HostSide* side) const;
    // Sets the derived parameters of `values` (problem order) to what the others give.
    void resolveDerived(std::vector<double>* values) const;
    std::vector<double> values() const;

private:
    // One target of measurement m and the parameter that sets it.
    struct Received {
        size_t parameter;
        ParameterTarget target;
    };

    void addParameter(const std::string& label, std::string name, std::string unit, double value,
                      ParameterTarget target);
    std::string unknownName(const std::string& name) const;
    // The name without its measurement's label.
    std::string bareName(const Parameter& p) const;
    // Whether `members` (one parameter per measurement) can become one parameter `name`.
    bool checkSharing(const std::string& name, const std::vector<size_t>& members,
                      std::string* error) const;
    // Per group: moves the targets of the others to its first parameter and drops them,
    // all groups in one pass over the table; then renumbers the name index and the
    // targets received.
    void merge(const std::vector<std::vector<size_t>>& groups);

    std::vector<Measurement> measurements_;
    std::vector<Parameter> parameters_;
    std::unordered_map<std::string, size_t> nameIndex_;  // name -> index in parameters_
    std::unordered_set<std::string> labels_;
    std::vector<std::vector<Received>> received_;  // per measurement, in parameter order
    std::vector<std::vector<size_t>> windows_;
    std::vector<std::vector<size_t>> spinDownWindows_;
    std::vector<int64_t> layers_;
    std::vector<int64_t> blockLayers_;
    std::vector<size_t> logLeftOut_;
};

}  // namespace tessan::fit

#endif
