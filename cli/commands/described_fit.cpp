#include "cli/commands/described_fit.h"

#include <algorithm>

#include "cli/model/scan_reading.h"

namespace tessan::cli {

namespace {

fit::HostSide hostSideOf(const DescribedMeasurement& m, const ModelHostSide& model) {
    fit::HostSide side;
    side.qOffset = m.qOffset ? *m.qOffset : model.qOffset.value_or(0.0);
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

bool applyParameter(const FitDescription& d, const DescribedParameter& p, const std::string& name,
                    fit::Problem* problem, std::string* error) {
    std::string why;
    if (p.value && !problem->setValue(name, *p.value, &why)) {
        *error = d.at(p.line) + why;
        return false;
    }
    if (p.varied && !problem->vary(name, p.lower, p.upper, &why)) {
        *error = d.at(p.line) + why;
        return false;
    }
    return true;
}

}  // namespace

bool buildDescribedFit(const FitDescription& d, DescribedFit* out, std::string* error) {
    DescribedFit f;
    std::string why;
    f.function = fit::findFitFunction(d.function, &why);
    if (f.function == nullptr) {
        *error = d.at(d.functionLine) + why;
        return false;
    }
    if (!readModelFile(d.modelFile, &f.coefficients, &f.modelSide, error)) return false;

    std::vector<std::string> own;
    for (const DescribedMeasurement& m : d.measurements) {
        std::optional<ResolutionKind> columns = m.resolution;
        MeasuredData down;
        ScanData scan;
        if (!readScan(m.dataFile, m.instrument, columns, &scan, &why)) {
            *error = (m.dataLine > 0 ? d.at(m.dataLine) : "") + why;
            return false;
        }
        MeasuredData& data = scan.data;
        f.warnings.insert(f.warnings.end(), scan.warnings.begin(), scan.warnings.end());
        if (!m.spinDownFile.empty() && !readDataFile(m.spinDownFile, columns, &down, error)) return false;
        if (std::string warning = leftOutWarning(down, m.spinDownFile); !warning.empty())
            f.warnings.push_back(warning);
        fit::Measurement measurement;
        measurement.label = m.label;
        measurement.function = f.function;
        measurement.coefficients = f.coefficients;
        measurement.hostSide = hostSideOf(m, f.modelSide);
        putScan(scan, m.instrument, f.modelSide, &measurement);
        measurement.objective = m.logObjective ? fit::Objective::Log : fit::Objective::ChiSquared;
        measurement.source = m.dataFile;
        measurement.modelSource = d.modelFile;
        if (!m.spinDownFile.empty())
            measurement.spinDown = {down.q, down.r, down.dr, down.dq, down.lines, m.spinDownFile};
        // The window given over the model file's, as the host side is.
        if (const std::optional<double> qMin = m.qMin ? m.qMin : f.modelSide.qMin) measurement.qMin = *qMin;
        if (const std::optional<double> qMax = m.qMax ? m.qMax : f.modelSide.qMax) measurement.qMax = *qMax;
        measurement.unweighted = m.unweighted;
        if (!f.problem.addMeasurement(measurement, &why)) {
            *error = d.at(m.line) + why;
            return false;
        }
        f.data.push_back(std::move(data));
        f.spinDown.push_back(std::move(down));
        for (const DescribedParameter& p : m.parameters) own.push_back(p.name);
    }
    for (const DescribedParameter& p : d.parameters) {
        const size_t dot = p.name.find('.');
        if (dot != std::string::npos) own.push_back(p.name.substr(dot + 1));
    }
    if (!f.problem.shareAllExcept(own, &why)) {
        *error = d.source + ": " + why;
        return false;
    }
    for (const DescribedMeasurement& m : d.measurements) {
        for (const DescribedParameter& p : m.parameters) {
            if (!applyParameter(d, p, m.label.empty() ? p.name : m.label + "." + p.name, &f.problem, error))
                return false;
        }
    }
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
