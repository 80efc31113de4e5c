/*
 * Keeps the table of fit parameters and turns a vector of their values back into the coefficients
 * and host settings of each model call. addMeasurement checks a measurement and appends its
 * parameters, each aimed at one target; tie, share and shareAllExcept merge entries so that one
 * value feeds several targets. parameters_, nameIndex_ and received_ describe one table and must
 * change together. A merge renumbers the table, so indices taken before it go stale. validate
 * judges the finished set-up, and value vectors in table order feed resolveDerived, mixtureWeights
 * and apply.
 */
#include "fit/problem/problem.h"

#include <algorithm>
#include <cmath>

#include "fit/problem/host_side_check.h"
#include "fit/problem/instrument_check.h"
#include "fit/problem/number_text.h"
#include "fit/problem/prior_check.h"

namespace tessan::fit {

namespace {

// "file:line" of point i, or the file and the point's number.
std::string where(const Measurement& m, size_t i) {
    std::string source = m.source.empty() ? "data" : m.source;
    // The line numbers may be absent, too few or 0 for a point; the point is then counted from 1,
    // so i = 4 without a source reads "data: point 5".
    if (i < m.lines.size() && m.lines[i] > 0) return source + ":" + std::to_string(m.lines[i]);
    return source + ": point " + std::to_string(i + 1);
}

bool checkData(const Measurement& m, std::string* error) {
    const std::string source = m.source.empty() ? "data" : m.source;
    const size_t n = m.q.size();
    if (m.r.size() != n || (!m.dr.empty() && m.dr.size() != n) ||
        (!m.dq.empty() && m.dq.size() != n)) {
        *error = source + ": the Q, R, dR and dQ columns differ in length";
        return false;
    }
    // A log fit and an unweighted fit do without dR, so only a weighted fit of another objective
    // needs the column.
    if (m.dr.empty() && !m.unweighted && m.objective != Objective::Log) {
        *error = source + " has no dR column; fit it unweighted (every dR = 1) if you must";
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        if (!std::isfinite(m.q[i]) || !std::isfinite(m.r[i])) {
            *error = where(m, i) + ": Q and R must be finite numbers";
            return false;
        }
        // The comparison is negated as a whole so that a NaN dR fails it as well. An unweighted
        // fit skips the test, since it takes every dR as 1.
        if (!m.unweighted && !m.dr.empty() && !(m.dr[i] > 0 && std::isfinite(m.dr[i]))) {
            *error = where(m, i) + ": dR must be positive, not " + numberText(m.dr[i]);
            return false;
        }
    }
    return true;
}

}  // namespace

// Needs m.function set, because the angle branch reads it; addMeasurement tests for null first. A
// measurement in Q passes at once unless it carries angles or a footprint. An angle scan still
// needs q filled, one entry per angle, since the window is chosen from q.
bool checkAngleScan(const Measurement& m, std::string* error) {
    const std::string source = m.source.empty() ? "data" : m.source;
    if (!m.instrument.angleSpace()) {
        if (!m.theta.empty() || m.instrument.footprint != FootprintShape::None) {
            *error = source + ": angles and a footprint need the wavelength of an angle scan";
            return false;
        }
        return true;
    }
    if (m.theta.size() != m.q.size() || (!m.dtheta.empty() && m.dtheta.size() != m.q.size())) {
        *error = source + ": the angle columns differ in length from Q";
        return false;
    }
    if (m.function->spinPair) {
        *error = std::string(m.function->name) + " fits a spin pair in Q; angle scans are fitted "
                 "with the functions that give one curve";
        return false;
    }
    // addMeasurement makes no parameters of these three for an angle scan, so one given here could
    // be neither fitted nor reported.
    if (m.hostSide.qOffset != 0 || m.hostSide.hasConstantResolution()) {
        *error = source + ": an angle scan forms Q from its angles: a Q offset, dQ and dQPercent apply to Q "
                 "data; an angle scan takes a theta offset and dtheta";
        return false;
    }
    std::string why = instrumentProblem(m.instrument.lines, m.instrument.dLambdaOverLambda);
    // Each further check runs only while why is empty, so the first problem is the one reported.
    if (why.empty()) why = footprintProblem(m.instrument.footprint, m.hostSide.beamWidth, m.hostSide.sampleLength);
    if (why.empty()) why = qOffsetProblem("thetaOffset", m.hostSide.thetaOffset);
    // NaN means that no constant divergence was given, which is allowed, so only a real number is
    // checked as a width.
    if (why.empty() && !std::isnan(m.hostSide.dTheta)) why = resolutionProblem("dTheta", m.hostSide.dTheta);
    if (!why.empty()) {
        *error = source + ": " + why;
        return false;
    }
    for (size_t i = 0; i < m.theta.size(); ++i) {
        if (!std::isfinite(m.theta[i]) || (!m.dtheta.empty() && !std::isfinite(m.dtheta[i]))) {
            *error = where(m, i) + ": angles must be finite numbers";
            return false;
        }
    }
    // A dTheta of 0 counts as a divergence, because only NaN means not given. A wavelength spread
    // of 0 does not count, because 0 is its default.
    const bool divergence = !m.dtheta.empty() || !std::isnan(m.hostSide.dTheta) || m.instrument.dLambdaOverLambda > 0;
    if (divergence && !m.function->smears) {
        *error = std::string(m.function->name) + " does not smear, so it takes no divergence or wavelength spread";
        return false;
    }
    return true;
}

// All that can be refused is tested before the first member changes, so a failed call leaves the
// problem as it was. From received_.emplace_back() on there is no failing return, and a new check
// belongs above that line.
bool Problem::addMeasurement(Measurement measurement, std::string* error) {
    if (measurement.joinsPrevious) {
        // The data of the mixture's first component, so that every check below and the
        // windows are the same.
        size_t head = measurements_.size();
        while (head > 0 && measurements_[head - 1].joinsPrevious) --head;
        // The null function is tested here as well as below, because the spin-pair test that
        // follows already reads it.
        if (head == 0 || measurement.function == nullptr) {
            *error = "a mixed area's component needs a measurement before it";
            return false;
        }
        const Measurement& first = measurements_[head - 1];
        if (first.function->spinPair || measurement.function->spinPair) {
            *error = "spin pairs are not mixed: each is one call for both spin states";
            return false;
        }
        // The label goes in front of the parameter names, the fraction included, and is what tells
        // the components' parameters apart.
        if (measurement.label.empty() || first.label.empty()) {
            *error = "the components of a mixed area each need a label";
            return false;
        }
        measurement.q = first.q;
        measurement.r = first.r;
        measurement.dr = first.dr;
        measurement.dq = first.dq;
        measurement.lines = first.lines;
        measurement.source = first.source;
        measurement.qMin = first.qMin;
        measurement.qMax = first.qMax;
        measurement.unweighted = first.unweighted;
        measurement.mixtureLabel.clear();
    }
    const Measurement& m = measurement;
    const std::string source = m.source.empty() ? "data" : m.source;
    if (m.function == nullptr) {
        *error = "a measurement needs a model function";
        return false;
    }
    // A repeated label would give two parameters the same name. The empty label counts too, so
    // only one measurement can go without a label.
    if (labels_.count(m.label) != 0) {
        *error = "two measurements are labelled '" + m.label + "'";
        return false;
    }
    const LayoutDescription& layout = layoutDescription(m.function->layout);
    const int64_t count = static_cast<int64_t>(m.coefficients.size());
    // Coefficient 0 holds the layer count, and its fractional part is cut off. An empty vector
    // counts as 0 layers; a negative, NaN or infinite count becomes -1, which the layout test
    // refuses, and so no such value reaches the cast.
    const double layerEntry = m.coefficients.empty() ? 0.0 : m.coefficients[0];
    const int64_t layers =
        std::isfinite(layerEntry) && layerEntry >= 0 ? static_cast<int64_t>(layerEntry) : -1;
    // What the header and the layers leave over must be whole block layers of 4 coefficients. With
    // 2 layers, header + 8 coefficients leave 0, header + 12 leave one block layer, and header +
    // 10 leave 2 and are refused.
    const int64_t rest = count - layout.header - 4 * layers;
    if (layers < 0 || rest < 0 || rest % 4 != 0) {
        *error = (m.modelSource.empty() ? "" : m.modelSource + ": ") + "the model has " +
                 std::to_string(count) + " coefficients, which do not fit " +
                 std::string(m.function->name) + "'s " + std::string(layout.name) +
                 " layout for its layer count: " + std::to_string(layout.header) +
                 " + 4 per layer (+ 4 per block layer)";
        return false;
    }
    if (!checkData(m, error)) return false;
    if (!checkAngleScan(m, error)) return false;
    size_t logLeftOut = 0;
    const auto windowOf = [&](const std::vector<double>& q) {
        std::vector<size_t> window;
        for (size_t i = 0; i < q.size(); ++i) {
            if (!(q[i] >= m.qMin && q[i] <= m.qMax)) continue;
            // log10 of R <= 0 has no value: such a point carries nothing for a log fit.
            if (m.objective == Objective::Log && !(m.r[i] > 0)) {
                ++logLeftOut;
                continue;
            }
            window.push_back(i);
        }
        return window;
    };
    const std::string windowText = " Q window " + numberText(m.qMin) + " <= Q <= " + numberText(m.qMax);
    std::vector<size_t> window = windowOf(m.q);
    if (window.empty()) {
        *error = source + ": no point lies inside the" + windowText;
        return false;
    }
    std::vector<size_t> spinDownWindow;
    if (m.function->spinPair) {
        // The spin-down curve, checked as a measurement of its own.
        Measurement down = m;
        // The copy keeps the objective and the unweighted flag, so the spin-down curve is held to
        // the same dR rule as the spin-up one. Swapping the lines and the source makes checkData's
        // messages point into the spin-down data.
        down.q = m.spinDown.q;
        down.r = m.spinDown.r;
        down.dr = m.spinDown.dr;
        down.dq = m.spinDown.dq;
        down.lines = m.spinDown.lines;
        down.source = m.spinDown.source;
        if (down.q.empty()) {
            *error = std::string(m.function->name) +
                     " fits a spin pair: give the spin-down curve beside the spin-up one";
            return false;
        }
        if (!checkData(down, error)) return false;
        if (m.dq.empty() != down.dq.empty()) {
            *error = "the spin-up and spin-down curves need a dQ column both or neither";
            return false;
        }
        spinDownWindow = windowOf(down.q);
        if (spinDownWindow.empty()) {
            *error = (down.source.empty() ? "data" : down.source) + ": no point lies inside the" + windowText;
            return false;
        }
    } else if (!m.spinDown.q.empty()) {
        *error = std::string(m.function->name) + " gives one curve; only Tessan_bmagAll fits a spin pair";
        return false;
    }

    // index is the place this measurement takes when it is pushed at the end. received_ has to
    // grow now, because addParameter writes into received_[index].
    const size_t index = measurements_.size();
    received_.emplace_back();
    // With a coefficient model the table holds the model's own parameters, and their position k is
    // the target index that apply and resolveDerived use. The loop over the layout then adds
    // nothing, so no coefficient is set from two sides.
    if (m.coefficientModel) {
        const std::vector<ModelParameter>& own = m.coefficientModel->parameters();
        for (size_t k = 0; k < own.size(); ++k) {
            addParameter(m.label, own[k].name, own[k].unit, own[k].value,
                         {index, ParameterTarget::Kind::ModelParameter, static_cast<int64_t>(k)});
            parameters_.back().derived = own[k].derived;
            if (own[k].varied) {
                parameters_.back().varied = true;
                parameters_.back().lower = own[k].lower;
                parameters_.back().upper = own[k].upper;
            }
        }
    }
    for (const LayoutEntry& entry : expandLayout(m.function->layout, layers, rest / 4)) {
        if (m.coefficientModel) break;  // the model's parameters set every entry
        if (entry.index == 0) continue;  // the layer count is never fitted
        addParameter(m.label, entry.name, std::string(entry.unit),
                     m.coefficients[static_cast<size_t>(entry.index)],
                     {index, ParameterTarget::Kind::Coefficient, entry.index});
    }
    const ParameterTarget::Kind hostKinds[] = {ParameterTarget::Kind::QOffset,
                                               ParameterTarget::Kind::DQ,
                                               ParameterTarget::Kind::DQPercent};
    // The kinds, these values and kHostSideFields are read with the same k, so a change of order
    // has to be made in all three.
    const double hostValues[] = {m.hostSide.qOffset, m.hostSide.dQ, m.hostSide.dQPercent};
    // An angle scan forms Q from its angles: it has thetaOffset and dTheta instead.
    for (size_t k = 0; k < (m.instrument.angleSpace() ? 0 : 3); ++k) {
        addParameter(m.label, std::string(kHostSideFields[k].name),
                     std::string(kHostSideFields[k].unit), hostValues[k], {index, hostKinds[k], 0});
    }
    if (m.joinsPrevious) {
        // The previous component's fraction of what the ones before it leave.
        size_t head = index - 1;
        while (measurements_[head].joinsPrevious) --head;
        // A fraction belongs to the component before this one and is added only now, when that one
        // is known not to be the last. For weights 0.5 and 0.3 followed by a third component,
        // taken is 0.5, the rest is 0.5 and the second fraction starts at 0.3 / 0.5 = 0.6;
        // mixtureWeights turns 0.5 and 0.6 back into 0.5, 0.3 and 0.2.
        double taken = 0.0;
        for (size_t c = head; c + 1 < index; ++c) taken += measurements_[c].weight;
        const double rest = 1.0 - taken;
        // When the earlier weights already use up the whole, the fraction starts at 0 instead of
        // dividing by zero.
        const double start = rest > 0 ? measurements_[index - 1].weight / rest : 0.0;
        addParameter(measurements_[index - 1].label, "fraction", "", start,
                     {index - 1, ParameterTarget::Kind::Fraction, 0});
        Parameter& fraction = parameters_.back();
        // Fractions vary from the start, without a call of vary; hold fixes one at its present
        // value.
        fraction.varied = true;
        fraction.lower = 0.0;
        fraction.upper = 1.0;
    }
    if (m.instrument.angleSpace()) {
        const ParameterTarget::Kind angleKinds[] = {
            ParameterTarget::Kind::ThetaOffset, ParameterTarget::Kind::DTheta,
            ParameterTarget::Kind::BeamWidth, ParameterTarget::Kind::SampleLength};
        const double angleValues[] = {m.hostSide.thetaOffset, m.hostSide.dTheta,
                                      m.hostSide.beamWidth, m.hostSide.sampleLength};
        // Without a footprint both lengths are NaN, as footprintProblem made sure, and they get no
        // parameters; validate would refuse a NaN length.
        const size_t fields = m.instrument.footprint == FootprintShape::None ? 2 : 4;
        for (size_t k = 0; k < fields; ++k) {
            addParameter(m.label, std::string(kAngleSideFields[k].name),
                         std::string(kAngleSideFields[k].unit), angleValues[k],
                         {index, angleKinds[k], 0});
        }
    }
    // These vectors and received_ gain one entry per measurement, joined components included, so
    // one index serves them all.
    logLeftOut_.push_back(logLeftOut);
    windows_.push_back(std::move(window));
    spinDownWindows_.push_back(std::move(spinDownWindow));
    layers_.push_back(layers);
    blockLayers_.push_back(rest / 4);
    // m refers to measurement, so the label is stored before the move below takes the contents
    // away.
    labels_.insert(measurement.label);
    measurements_.push_back(std::move(measurement));
    return true;
}

void Problem::addParameter(const std::string& label, std::string name, std::string unit,
                           double value, ParameterTarget target) {
    Parameter parameter;
    parameter.name = label.empty() ? std::move(name) : label + "." + name;
    parameter.unit = std::move(unit);
    parameter.value = value;
    parameter.targets.push_back(target);
    // Both lookups record parameters_.size() before the push, which is the place the new entry is
    // about to take. Pushing first would make them point one too far.
    received_[target.measurement].push_back({parameters_.size(), target});
    nameIndex_.emplace(parameter.name, parameters_.size());
    parameters_.push_back(std::move(parameter));
}

int Problem::indexOf(const std::string& name) const {
    const auto found = nameIndex_.find(name);
    return found == nameIndex_.end() ? -1 : static_cast<int>(found->second);
}

// The first member of each group survives with its own name, value, bounds and varied flag; the
// others hand over their targets and disappear. Groups must not be empty and must not overlap, or
// targets would be entered twice. Callers do their checks beforehand, because nothing is refused
// here.
void Problem::merge(const std::vector<std::vector<size_t>>& groups) {
    std::vector<char> dropped(parameters_.size(), 0);
    for (const std::vector<size_t>& group : groups) {
        Parameter& kept = parameters_[group.front()];
        for (size_t g = 1; g < group.size(); ++g) {
            const Parameter& other = parameters_[group[g]];
            kept.targets.insert(kept.targets.end(), other.targets.begin(), other.targets.end());
            // The kept parameter's prior wins; the first prior found among the others fills in
            // only when it has none.
            if (!kept.prior.given()) kept.prior = other.prior;
            dropped[group[g]] = 1;
        }
    }
    size_t kept = 0;
    // Closes the gaps in place and keeps the order. With four entries and the group {0, 2}, entry
    // 2 goes and entry 3 moves to place 2. An entry already in its place is skipped, so none is
    // moved onto itself.
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (dropped[i]) continue;
        if (kept != i) parameters_[kept] = std::move(parameters_[i]);
        ++kept;
    }
    parameters_.resize(kept);
    // The moves have changed positions and targets, so both lookups are rebuilt from the table.
    // This is also what makes a rename done just before the merge known to indexOf.
    nameIndex_.clear();
    for (std::vector<Received>& targets : received_) targets.clear();
    for (size_t i = 0; i < parameters_.size(); ++i) {
        nameIndex_.emplace(parameters_[i].name, i);
        for (const ParameterTarget& t : parameters_[i].targets) received_[t.measurement].push_back({i, t});
    }
}

// The layer count is left out of the table by addMeasurement, so its name ends up here like a
// misspelt one and gets its own reason. The names are listed as they stand now, so shared
// parameters appear without a label.
std::string Problem::unknownName(const std::string& name) const {
    std::string text = name == "layerCount"
                           ? "layerCount is the number of layers, which is never fitted"
                           : "unknown parameter '" + name + "'";
    text += "; the parameters are";
    for (size_t i = 0; i < parameters_.size(); ++i) text += (i ? ", " : " ") + parameters_[i].name;
    return text;
}

// The value is not compared with the bounds here; validate does that, so values and bounds can be
// set in either order.
bool Problem::setValue(const std::string& name, double value, std::string* error) {
    const int i = indexOf(name);
    if (i < 0) {
        *error = unknownName(name);
        return false;
    }
    parameters_[static_cast<size_t>(i)].value = value;
    return true;
}

bool Problem::vary(const std::string& name, double lower, double upper, std::string* error) {
    const int i = indexOf(name);
    if (i < 0) {
        *error = unknownName(name);
        return false;
    }
    Parameter& p = parameters_[static_cast<size_t>(i)];
    // resolveDerived overwrites a derived entry with the model's result, so a fitted value for it
    // would be lost.
    if (p.derived) {
        *error = name + " is an expression of other parameters and cannot vary";
        return false;
    }
    p.varied = true;
    p.lower = lower;
    p.upper = upper;
    return true;
}

// The value and a prior stay. validate refuses a prior on a held parameter, so one set earlier has
// to be matched by a new call of vary.
bool Problem::hold(const std::string& name, std::string* error) {
    const int i = indexOf(name);
    if (i < 0) {
        *error = unknownName(name);
        return false;
    }
    Parameter& p = parameters_[static_cast<size_t>(i)];
    p.varied = false;
    p.lower = p.upper = std::numeric_limits<double>::quiet_NaN();
    return true;
}

// A prior may be set before its parameter is varied, because validate is what demands both. A
// second call replaces the first prior.
bool Problem::setPrior(const std::string& name, double mean, double sd, std::string* error) {
    const int i = indexOf(name);
    if (i < 0) {
        *error = unknownName(name);
        return false;
    }
    if (std::string why = priorProblem(name, mean, sd); !why.empty()) {
        *error = why;
        return false;
    }
    parameters_[static_cast<size_t>(i)].prior = {mean, sd};
    return true;
}

// keep decides the name, value, bounds and varied flag of the result, while those of other are
// dropped. Tying a name to itself is refused, since merge would drop the very entry it keeps.
// Positions from indexOf no longer hold after the merge.
bool Problem::tie(const std::string& keep, const std::string& other, std::string* error) {
    const int k = indexOf(keep), o = indexOf(other);
    if (k < 0 || o < 0) {
        *error = unknownName(k < 0 ? keep : other);
        return false;
    }
    if (k == o || parameters_[size_t(k)].unit != parameters_[size_t(o)].unit) {
        *error = "cannot tie " + other + " to " + keep +
                 (k == o ? ": they are one parameter" : ": their units differ");
        return false;
    }
    merge({{size_t(k), size_t(o)}});
    return true;
}

std::string Problem::bareName(const Parameter& p) const {
    // Names of a sample's parameters hold '.' too: only the measurement's label goes.
    const std::string& label = measurements_[p.targets.front().measurement].label;
    // With the label "up", "up.film.d" becomes "film.d". A parameter that was already shared has
    // lost its prefix and comes back whole.
    if (label.empty() || p.name.compare(0, label.size() + 1, label + ".") != 0) return p.name;
    return p.name.substr(label.size() + 1);
}

// Only looks and changes nothing, so shareAllExcept can test every group before it touches the
// table. The members are positions in the present table.
bool Problem::checkSharing(const std::string& name, const std::vector<size_t>& members,
                           std::string* error) const {
    if (members.empty()) {
        *error = unknownName(name);
        return false;
    }
    const Parameter& first = parameters_[members.front()];
    for (size_t i : members) {
        const Parameter& p = parameters_[i];
        // merge keeps the first member's varied flag and bounds, so a different flag elsewhere
        // would vanish silently. The message names whichever of the two is varied.
        if (p.varied != first.varied) {
            *error = name + " is shared by every measurement, so it cannot be varied in " +
                     (p.varied ? p.name : first.name) + " alone";
            return false;
        }
        if (p.unit != first.unit) {
            *error = "cannot share " + name + ": its units differ between measurements";
            return false;
        }
    }
    // The shared parameter takes the bare name, which no other parameter may hold.
    const int holder = indexOf(name);
    // The holder may be a member itself: an unlabelled measurement's qOffset already has the bare
    // name and can be shared with "b.qOffset".
    if (holder >= 0 &&
        std::find(members.begin(), members.end(), static_cast<size_t>(holder)) == members.end()) {
        *error = "cannot share " + name + ": the name is taken by another parameter";
        return false;
    }
    return true;
}

bool Problem::share(const std::string& name, std::string* error) {
    std::vector<size_t> members;
    for (size_t i = 0; i < parameters_.size(); ++i) {
        const Parameter& p = parameters_[i];
        // A parameter with several targets was tied or shared before and is not taken again.
        // Fractions are passed over because each belongs to its own mixture.
        if (p.targets.size() == 1 && p.targets.front().kind != ParameterTarget::Kind::Fraction &&
            bareName(p) == name)
            members.push_back(i);
    }
    if (!checkSharing(name, members, error)) return false;
    // The rename comes before the merge, which rebuilds nameIndex_. A single member is accepted:
    // it merely loses its label.
    parameters_[members.front()].name = name;
    merge({members});
    return true;
}

// The names in own are bare ones, without a label. The rest is shared by the names the first
// measurement has; a parameter found only in later measurements keeps its label.
bool Problem::shareAllExcept(const std::vector<std::string>& own, std::string* error) {
    const std::unordered_set<std::string> kept(own.begin(), own.end());
    // Every parameter of one measurement, by bare name, in one pass over the table.
    std::unordered_map<std::string, std::vector<size_t>> byName;
    std::vector<std::string> names;  // the first measurement's, in table order
    for (size_t i = 0; i < parameters_.size(); ++i) {
        const Parameter& p = parameters_[i];
        if (p.targets.size() != 1) continue;
        if (p.targets.front().kind == ParameterTarget::Kind::Fraction) continue;
        std::string bare = bareName(p);
        if (kept.count(bare) != 0) continue;
        if (p.targets.front().measurement == 0) names.push_back(bare);
        byName[std::move(bare)].push_back(i);
    }
    std::vector<std::vector<size_t>> groups;
    for (const std::string& name : names) {
        const std::vector<size_t>& members = byName[name];
        // All groups are checked before the first rename, so a refusal leaves the table as it was.
        if (!checkSharing(name, members, error)) return false;
        groups.push_back(members);
    }
    // The positions in groups hold only until the table is packed, so all renames come first and
    // one merge takes every group. Merging group by group would make the later positions wrong.
    for (size_t g = 0; g < groups.size(); ++g) parameters_[groups[g].front()].name = names[g];
    merge(groups);
    return true;
}

// head must be the first component of a mixture or a measurement of its own; the latter gives 1.
size_t Problem::components(size_t head) const {
    size_t end = head + 1;
    while (end < measurements_.size() && measurements_[end].joinsPrevious) ++end;
    return end - head;
}

std::vector<double> Problem::mixtureWeights(const double* values, size_t head) const {
    const size_t count = components(head);
    std::vector<double> fractions(count, 1.0);  // the last takes all that is left
    // Looks through all targets because fractions can be tied, in which case one value sets
    // several of them. values has one entry per parameter, in table order.
    for (size_t i = 0; i < parameters_.size(); ++i) {
        for (const ParameterTarget& t : parameters_[i].targets) {
            if (t.kind == ParameterTarget::Kind::Fraction && t.measurement >= head &&
                t.measurement < head + count)
                fractions[t.measurement - head] = values[i];
        }
    }
    std::vector<double> weights(count);
    double left = 1.0;
    for (size_t c = 0; c < count; ++c) {
        // Each component takes its fraction of what the earlier ones left. Fractions 0.5 and 0.6
        // give 0.5, then 0.5 · 0.6 = 0.3, and the last takes the remaining 0.2. The last fraction
        // is 1, so the weights sum to 1, and a lone measurement gets weight 1.
        weights[c] = left * fractions[c];
        left *= 1.0 - fractions[c];
    }
    return weights;
}

std::vector<size_t> Problem::variedIndices() const {
    std::vector<size_t> indices;
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].varied) indices.push_back(i);
    }
    return indices;
}

size_t Problem::residualCount() const {
    size_t count = 0;
    for (size_t m = 0; m < windows_.size(); ++m) {
        // The components of a mixture hold copies of the same points, which count once. Spin-down
        // windows are empty except for spin pairs, so they are added without a test.
        if (!measurements_[m].joinsPrevious) count += windows_[m].size();
    }
    for (const std::vector<size_t>& window : spinDownWindows_) count += window.size();
    return count;
}

// Updates the derived entries of a full value vector in place, one measurement with a coefficient
// model at a time. Call it after changing other values and before reading the derived ones.
void Problem::resolveDerived(std::vector<double>* values) const {
    for (size_t m = 0; m < measurements_.size(); ++m) {
        const CoefficientModel* model = measurements_[m].coefficientModel.get();
        if (!model) continue;
        std::vector<double> own;
        for (const ModelParameter& p : model->parameters()) own.push_back(p.value);
        auto each = [&](auto&& visit) {
            for (size_t i = 0; i < parameters_.size(); ++i)
                for (const ParameterTarget& t : parameters_[i].targets)
                    if (t.measurement == m && t.kind == ParameterTarget::Kind::ModelParameter)
                        visit(i, static_cast<size_t>(t.index));
        };
        // own is in the model's order and values in the table's, so the numbers are first carried
        // over by target index. The model then works its expressions out inside own.
        each([&](size_t i, size_t k) { own[k] = (*values)[i]; });
        model->resolve(own.data());
        // Only derived entries are written back, so the values the caller chose stay exactly as
        // they were.
        each([&](size_t i, size_t k) {
            if (parameters_[i].derived) (*values)[i] = own[k];
        });
    }
}

// Gives the stored values, in table order. setValue does not work expressions out, so derived
// entries may be out of date until resolveDerived has run on the vector.
std::vector<double> Problem::values() const {
    std::vector<double> values;
    for (const Parameter& p : parameters_) values.push_back(p.value);
    return values;
}

// Changes nothing and stops at the first problem. It belongs after the last vary, tie or share,
// because values, bounds and priors are stored without being compared with each other until here.
bool Problem::validate(std::string* error) const {
    if (measurements_.empty()) {
        *error = "there is nothing to fit: no measurement";
        return false;
    }
    const std::vector<size_t> varied = variedIndices();
    if (varied.empty()) {
        *error = "nothing is varied; name the parameters to fit with NAME=LO:HI";
        return false;
    }
    for (size_t i : varied) {
        const Parameter& p = parameters_[i];
        const ParameterTarget::Kind kind = p.targets.front().kind;
        // A held dQ may be NaN, meaning not used, but a varied one needs a number to start from.
        // This comes before the bounds and start checks so that the message can name the option to
        // use.
        if (kind == ParameterTarget::Kind::DQ || kind == ParameterTarget::Kind::DQPercent) {
            if (std::isnan(p.value)) {
                *error = p.name + " is varied but has no start; give it a value (" +
                         (kind == ParameterTarget::Kind::DQ ? "--dq" : "--dq-percent") + ")";
                return false;
            }
        }
        if (std::string why = boundsProblem(p.name, p.lower, p.upper); !why.empty()) {
            *error = why;
            return false;
        }
        if (std::string why = startProblem(p.name, p.value, p.lower, p.upper); !why.empty()) {
            *error = why;
            return false;
        }
    }
    for (const Parameter& p : parameters_) {
        if (p.prior.given() && !p.varied) {
            *error = p.name + " has a prior but is held; vary it, or leave the prior out";
            return false;
        }
    }
    // A resolution set or varied here is a width too, as where it is first given: the
    // plug-in would smear a negative one as its absolute value.
    for (const Parameter& p : parameters_) {
        if (p.targets.empty()) continue;
        const ParameterTarget::Kind kind = p.targets.front().kind;
        if (kind != ParameterTarget::Kind::DQ && kind != ParameterTarget::Kind::DQPercent) continue;
        std::string why = std::isnan(p.value) ? "" : resolutionProblem(p.name, p.value);
        // A lower bound of 0 or more keeps the whole range from turning negative, so the upper
        // bound needs no such check.
        if (why.empty() && p.varied) why = resolutionProblem(p.name + "'s lower bound", p.lower);
        if (!why.empty()) {
            *error = why;
            return false;
        }
    }
    // The instrument's numbers set or varied here obey the rules they obey where typed.
    for (const Parameter& p : parameters_) {
        if (p.targets.empty()) continue;
        const ParameterTarget::Kind kind = p.targets.front().kind;
        std::string why;
        if (kind == ParameterTarget::Kind::ThetaOffset) why = qOffsetProblem(p.name, p.value);
        if (kind == ParameterTarget::Kind::DTheta && !std::isnan(p.value)) {
            why = resolutionProblem(p.name, p.value);
            if (why.empty() && p.varied) why = resolutionProblem(p.name + "'s lower bound", p.lower);
        }
        if (kind == ParameterTarget::Kind::DTheta && std::isnan(p.value) && p.varied)
            why = p.name + " is varied but has no start; give it a value (--dtheta)";
        // These parameters exist only with a footprint, so NaN is no valid value here, unlike for
        // dTheta. A lower bound of 0 is refused as well: footprintFraction divides by the beam
        // width, and a sample needs a length.
        if (kind == ParameterTarget::Kind::BeamWidth || kind == ParameterTarget::Kind::SampleLength) {
            why = lengthProblem(p.name, p.value);
            if (why.empty() && p.varied) why = lengthProblem(p.name + "'s lower bound", p.lower);
        }
        if (!why.empty()) {
            *error = why;
            return false;
        }
    }
    for (size_t m = 0; m < measurements_.size(); ++m) {
        const Measurement& measurement = measurements_[m];
        double dQ = NAN, dQPercent = NAN;  // an angle scan has neither
        std::string dQName, percentName;
        // Goes through received_ so that a resolution tied or shared between measurements is seen
        // in each one that receives it, under the name it has now.
        for (const Received& r : received_[m]) {
            const Parameter& p = parameters_[r.parameter];
            if (r.target.kind == ParameterTarget::Kind::DQ) dQ = p.value, dQName = p.name;
            if (r.target.kind == ParameterTarget::Kind::DQPercent) {
                dQPercent = p.value, percentName = p.name;
            }
        }
        // callResolution would take dQ and pass over dQPercent without a word, so having both is
        // refused.
        if (!std::isnan(dQ) && !std::isnan(dQPercent)) {
            *error = dQName + " and " + percentName +
                     " are two ways to give one resolution; use one of them";
            return false;
        }
        if ((!std::isnan(dQ) || !std::isnan(dQPercent)) && !measurement.function->smears) {
            *error = std::string(measurement.function->name) +
                     " does not smear, so it takes no constant resolution";
            return false;
        }
    }
    const size_t points = residualCount();
    // There must be at least one point more than varied parameters: 5 parameters need 6 points.
    // Points are counted after the windows, not from the whole columns.
    if (varied.size() >= points) {
        *error = std::to_string(varied.size()) + " varied parameters need more than " +
                 std::to_string(points) + " points inside the Q window";
        return false;
    }
    return true;
}

// values holds one entry per parameter, in table order. Only entries with a target are written, so
// without a coefficient model the caller must pass coefficients that already hold the rest, such
// as the layer count.
void Problem::apply(const double* values, size_t m, double* coefficients, HostSide* side) const {
    const CoefficientModel* model = measurements_[m].coefficientModel.get();
    std::vector<double> modelValues;
    if (model) {
        for (const ModelParameter& p : model->parameters()) modelValues.push_back(p.value);
    }
    // received_ lists just the parameters that reach measurement m, so a call need not search the
    // whole table. A merged parameter is listed under each measurement it feeds.
    for (const Received& r : received_[m]) {
        const double value = values[r.parameter];
        switch (r.target.kind) {
            case ParameterTarget::Kind::Coefficient:
                coefficients[r.target.index] = value;
                break;
            case ParameterTarget::Kind::QOffset:
                side->qOffset = value;
                break;
            case ParameterTarget::Kind::DQ:
                side->dQ = value;
                break;
            case ParameterTarget::Kind::DQPercent:
                side->dQPercent = value;
                break;
            case ParameterTarget::Kind::ModelParameter:
                modelValues[static_cast<size_t>(r.target.index)] = value;
                break;
            case ParameterTarget::Kind::Fraction:  // weighs the call, see mixtureWeights
                break;
            case ParameterTarget::Kind::ThetaOffset:
                side->thetaOffset = value;
                break;
            case ParameterTarget::Kind::DTheta:
                side->dTheta = value;
                break;
            case ParameterTarget::Kind::BeamWidth:
                side->beamWidth = value;
                break;
            case ParameterTarget::Kind::SampleLength:
                side->sampleLength = value;
                break;
        }
    }
    // Runs after the loop because the model needs all its values before it can fill the
    // coefficients. Such a measurement has no Coefficient targets, so nothing written above is
    // lost.
    if (model) model->compute(modelValues.data(), coefficients);
}

}  // namespace tessan::fit
