/*
 * Turns a parsed fit description into a ready fitting problem. The coefficients come first,
 * compiled from a sample or read from a model file; then each described measurement is read, given
 * its host side and added to the problem, a mixed area as several joined parts. Along the way the
 * names that belong to one measurement are gathered, because sharing is settled in one call once
 * the measurements are in. Values, bounds and priors are applied after that, and the problem's own
 * validation comes last.
 */
#include "cli/commands/described_fit.h"

#include <sstream>

#include "cli/commands/sample_input.h"

#include <algorithm>
#include <utility>

#include "cli/model/scan_reading.h"

namespace tessan::cli {

namespace {

// Merges the description's settings for one measurement over those of the model. The offset falls
// back to the model's, then to 0; a resolution that neither gives keeps the default of
// fit::HostSide.
fit::HostSide hostSideOf(const DescribedMeasurement& m, const ModelHostSide& model) {
    fit::HostSide side;
    side.qOffset = m.qOffset ? *m.qOffset : model.qOffset.value_or(0.0);
    // The two dQ settings are taken as a pair. With dq 0.002 in the description and dQPercent 5 in
    // the model, the result has dQ 0.002 and no trace of the 5; merging them one by one would
    // apply both.
    if (m.dq || m.dqPercent) {
        if (m.dq) side.dQ = *m.dq;
        if (m.dqPercent) side.dQPercent = *m.dqPercent;
    } else {
        if (model.dQ) side.dQ = *model.dQ;
        if (model.dQPercent) side.dQPercent = *model.dQPercent;
    }
    if (m.resolution) {
        side.resolution = *m.resolution == ResolutionKind::Sigma ? fit::Resolution::Sigma : fit::Resolution::Fwhm;
    } else if (model.resolution) {
        side.resolution = *model.resolution;
    }
    return side;
}

// Applies one described parameter under the problem's name for it, and blames the parameter's line
// when the problem refuses. The steps are independent: a parameter with a prior alone skips the
// first three. A value of 0 still counts as given, since the test is on the optional and not on
// the number.
bool applyParameter(const FitDescription& d, const DescribedParameter& p, const std::string& name,
                    fit::Problem* problem, std::string* error) {
    std::string why;
    if (p.value && !problem->setValue(name, *p.value, &why)) {
        *error = d.at(p.line) + why;
        return false;
    }
    // A number holds the parameter, a mixture's fraction (varied from the start) too.
    if (p.value && !p.varied && !problem->hold(name, &why)) {
        *error = d.at(p.line) + why;
        return false;
    }
    // A value together with bounds is a starting value: 5 with bounds 1 to 9 is set to 5, not
    // held, then varied between 1 and 9.
    if (p.varied && !problem->vary(name, p.lower, p.upper, &why)) {
        *error = d.at(p.line) + why;
        return false;
    }
    if (p.hasPrior && !problem->setPrior(name, p.priorMean, p.priorSd, &why)) {
        *error = d.at(p.line) + why;
        return false;
    }
    return true;
}

}  // namespace

// Works on a local fit and moves it into `out` at the very end, so a failure leaves the caller's
// object as it was and sets `error`.
bool buildDescribedFit(const FitDescription& d, DescribedFit* out, std::string* error) {
    DescribedFit f;
    std::string why;
    std::string function = d.function;
    if (!d.sampleFile.empty()) {
        ProbeOptions probe;
        probe.probe = d.probe;
        probe.energy = d.energy;
        probe.wavelength = d.wavelength;
        f.sample = std::make_shared<sample::CompiledSample>();
        std::ostringstream warnings;
        if (!loadSample(d.sampleFile, probe, f.sample.get(), warnings, &why)) {
            *error = d.at(d.modelLine) + why;
            return false;
        }
        // A function line is optional beside a sample. When one was written it must agree with the
        // function the sample's media choose; otherwise the sample's choice is taken without
        // comparison.
        if (d.functionLine > 0 && d.function != f.sample->function()) {
            *error = d.at(d.functionLine) + "the sample's media choose " + f.sample->function() +
                     "; leave function: out";
            return false;
        }
        function = f.sample->function();
        f.coefficients = f.sample->coefficients();
        f.modelSide = sampleHostSide(*f.sample);
        for (const auto& [name, value] : f.sample->globals()) f.sampleGlobals.push_back({name, value});
        f.sampleWarnings = warnings.str();
    }
    f.function = fit::findFitFunction(function, &why);
    if (f.function == nullptr) {
        *error = d.at(d.functionLine) + why;
        return false;
    }
    if (!f.sample && !readModelFile(d.modelFile, &f.coefficients, &f.modelSide, error)) return false;

    // Names that measurements keep to themselves, without their label; names not listed here are
    // shared by shareAllExcept below.
    std::vector<std::string> own;
    for (const DescribedMeasurement& m : d.measurements) {
        std::optional<ResolutionKind> columns = m.resolution;
        MeasuredData down;
        ScanData scan;
        if (!readScan(m.dataFile, m.instrument, columns, &scan, &why)) {
            *error = (m.dataLine > 0 ? d.at(m.dataLine) : "") + why;
            return false;
        }
        // A reference into `scan`, not a copy: its contents may be moved out only after putScan
        // has used the scan.
        MeasuredData& data = scan.data;
        f.warnings.insert(f.warnings.end(), scan.warnings.begin(), scan.warnings.end());
        if (!m.spinDownFile.empty() && !readDataFile(m.spinDownFile, columns, &down, error)) return false;
        if (std::string warning = leftOutWarning(down, m.spinDownFile); !warning.empty())
            f.warnings.push_back(warning);
        fit::Measurement measurement;
        measurement.label = m.label;
        measurement.function = f.function;
        measurement.coefficients = f.coefficients;
        // Null when the description has a model file; with a sample, the measurements point to the
        // same compiled object.
        measurement.coefficientModel = f.sample;
        measurement.hostSide = hostSideOf(m, f.modelSide);
        putScan(scan, m.instrument, f.modelSide, &measurement);
        measurement.objective = m.logObjective ? fit::Objective::Log : fit::Objective::ChiSquared;
        measurement.source = m.dataFile;
        measurement.modelSource = f.sample ? d.sampleFile : d.modelFile;
        if (!m.spinDownFile.empty())
            measurement.spinDown = {down.q, down.r, down.dr, down.dq, down.lines, m.spinDownFile};
        // The window given over the model file's, as the host side is.
        if (const std::optional<double> qMin = m.qMin ? m.qMin : f.modelSide.qMin) measurement.qMin = *qMin;
        if (const std::optional<double> qMax = m.qMax ? m.qMax : f.modelSide.qMax) measurement.qMax = *qMax;
        measurement.unweighted = m.unweighted;
        if (m.mixture.empty()) {
            if (!f.problem.addMeasurement(std::move(measurement), &why)) {
                *error = d.at(m.line) + why;
                return false;
            }
            f.data.push_back(std::move(data));
            f.spinDown.push_back(std::move(down));
            for (const DescribedParameter& p : m.parameters) own.push_back(p.name);
            continue;
        }
        // A mixed area: one measurement per component, the first holding the data.
        for (size_t c = 0; c < m.mixture.size(); ++c) {
            const DescribedComponent& component = m.mixture[c];
            // Each component starts as a copy of the whole measurement and changes what is its
            // own. For three components joinsPrevious is false, true, true, and the area's label
            // goes to the first.
            fit::Measurement part = measurement;
            part.label = component.label;
            part.mixtureLabel = c == 0 ? m.label : "";
            part.joinsPrevious = c > 0;
            part.weight = component.weight.value_or(0.0);
            if (!component.modelFile.empty()) {
                // The component's file supplies coefficients alone. Its host side is read and
                // dropped, so the parts of one area keep the host side worked out above.
                ModelHostSide ignored;
                if (!readModelFile(component.modelFile, &part.coefficients, &ignored, error)) return false;
                part.modelSource = component.modelFile;
            }
            if (!f.problem.addMeasurement(part, &why)) {
                *error = d.at(component.line) + why;
                return false;
            }
            // Copied, not moved, because the next component needs them too. One entry per
            // component keeps `data` and `spinDown` in step with the problem's measurements.
            f.data.push_back(data);
            f.spinDown.push_back(down);
            for (const DescribedParameter& p : component.parameters) own.push_back(p.name);
            // A film of its own owns its layers; the substrate, scale, background and
            // host side stay shared unless claimed.
            if (!component.modelFile.empty()) {
                // The part just added is the last one. Entries below the layout's header count
                // stay shared: with a header of 6, indices 0 to 5 are shared and those from 6 on
                // belong to this component.
                const size_t index = f.problem.measurements().size() - 1;
                const int header = layoutDescription(f.function->layout).header;
                for (const LayoutEntry& entry : expandLayout(f.function->layout, f.problem.layers(index),
                                                             f.problem.blockLayers(index))) {
                    if (entry.index >= header) own.push_back(entry.name);
                }
            }
        }
    }
    // A dotted name at the top level claims its parameter for the measurement so labelled:
    // "wet.scale" with a measurement "wet" adds "scale". The split is at the first dot, and names
    // without a dot are left shared.
    for (const DescribedParameter& p : d.parameters) {
        const size_t dot = p.name.find('.');
        if (dot == std::string::npos) continue;
        const std::string label = p.name.substr(0, dot);
        for (const DescribedMeasurement& m : d.measurements)
            if (m.label == label) own.push_back(p.name.substr(dot + 1));
    }
    // Has to follow both gathering loops, since a name missing from `own` would be shared.
    if (!f.problem.shareAllExcept(own, &why)) {
        *error = d.source + ": " + why;
        return false;
    }
    for (const DescribedMeasurement& m : d.measurements) {
        for (const DescribedParameter& p : m.parameters) {
            // A measurement without a label uses the plain name; one labelled "wet" addresses its
            // scale as "wet.scale".
            if (!applyParameter(d, p, m.label.empty() ? p.name : m.label + "." + p.name, &f.problem, error))
                return false;
        }
        for (const DescribedComponent& c : m.mixture) {
            for (const DescribedParameter& p : c.parameters) {
                if (!applyParameter(d, p, c.label + "." + p.name, &f.problem, error)) return false;
            }
        }
    }
    // Top-level parameters are applied after those of measurements and components, under their
    // names as written.
    for (const DescribedParameter& p : d.parameters) {
        if (!applyParameter(d, p, p.name, &f.problem, error)) return false;
    }
    if (!f.problem.validate(&why)) {
        *error = d.source + ": " + why;
        return false;
    }
    *out = std::move(f);
    return true;
}

}  // namespace tessan::cli
