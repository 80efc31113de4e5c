/*
 * Reads a data file together with the user's instrument settings and moves the outcome into a fit
 * measurement. The column list decides the route: angle columns need a resolved probe and a
 * checked instrument before the file is read, while Q data refuse settings that have meaning only
 * for angles. readScan comes first, then putScan copies its result and merges the angle settings
 * with those of the model file.
 */
#include "cli/model/scan_reading.h"

#include <cmath>

#include "fit/problem/choice_check.h"
#include "formats/column_data.h"

namespace tessan::cli {

namespace {

// The first instrument setting given of those that only angle data take.
const char* angleSetting(const InstrumentSettings& s) {
    // The order of these tests decides which setting the message names when several are given. A
    // footprint of "none" counts as not given.
    if (s.dTheta) return "dtheta";
    if (s.thetaOffset) return "theta offset";
    if (s.dLambdaOverLambda) return "dlambda-over-lambda";
    if (!s.footprint.empty() && s.footprint != "none") return "footprint";
    if (s.beamWidth || s.sampleLength) return s.beamWidth ? "beam width" : "sample length";
    if (s.probe.wavelength || s.probe.energy || !s.probe.wavelengths.empty()) return "wavelength";
    return nullptr;
}

}  // namespace

bool readScan(const std::string& path, const InstrumentSettings& s, std::optional<ResolutionKind> resolution,
              ScanData* scan, std::string* error) {
    // Everything is gathered here and moved to *scan at the end, so a failed read leaves the
    // caller's scan as it was.
    ScanData read;
    std::vector<DataColumn> columns;
    if (!s.columns.empty() && !parseColumnList(s.columns, &columns, error)) return false;
    if (!holdsAngles(columns)) {
        if (const char* setting = angleSetting(s)) {
            *error = path + " holds Q, not angles: the " + std::string(setting) +
                     " applies to angle data (columns 2theta or theta)";
            return false;
        }
        // The resolution kind reaches only the file format's own reader; an explicit column list
        // is read without it. NAN fills the place of the wavelength, which Q columns do not need.
        const bool parsed = columns.empty() ? readDataFile(path, resolution, &read.data, error)
                                            : readColumnData(path, columns, NAN, &read.data, error);
        if (!parsed) return false;
    } else {
        // This must come first, because it fills the lines that the check below and the angle
        // conversion read.
        if (!fit::resolveProbe(s.probe, &read.instrument.lines, error)) return false;
        read.instrument.dLambdaOverLambda = s.dLambdaOverLambda.value_or(0.0);
        if (!s.footprint.empty() && !fit::parseFootprintShape(s.footprint, &read.instrument.footprint, error))
            return false;
        // The lines here, before their first wavelength turns angles into Q; the other
        // numbers with the measurement (fit::checkAngleScan), in the same words on every
        // route.
        if (std::string why = fit::instrumentProblem(read.instrument.lines, read.instrument.dLambdaOverLambda);
            !why.empty()) {
            *error = why;
            return false;
        }
        if (!readColumnData(path, columns, read.instrument.lines.front().wavelength, &read.data, error))
            return false;
    }
    // Points dropped while reading do not fail the scan; they become warnings, and an empty text
    // means there was nothing to report.
    for (const std::string& warning : {leftOutWarning(read.data, path), skippedAngleWarning(read.data, path)}) {
        if (!warning.empty()) read.warnings.push_back(warning);
    }
    *scan = std::move(read);
    return true;
}

// Q data leave the host side of m untouched, since the angle settings are merged only for an
// instrument in angle space.
void putScan(const ScanData& scan, const InstrumentSettings& s, const ModelHostSide& file, fit::Measurement* m) {
    m->q = scan.data.q;
    m->r = scan.data.r;
    m->dr = scan.data.dr;
    m->dq = scan.data.dq;
    m->lines = scan.data.lines;
    m->theta = scan.data.theta;
    m->dtheta = scan.data.dtheta;
    m->instrument = scan.instrument;
    if (scan.instrument.angleSpace()) putAngleSide(s, file, &m->hostSide);
}

void putAngleSide(const InstrumentSettings& s, const ModelHostSide& file, fit::HostSide* side) {
    // The user's value wins, then the file's; if neither is given, the side keeps what it held.
    // With no dTheta from the user and 0.02 in the file, the side gets 0.02.
    if (const std::optional<double> v = s.thetaOffset ? s.thetaOffset : file.thetaOffset) side->thetaOffset = *v;
    if (const std::optional<double> v = s.dTheta ? s.dTheta : file.dTheta) side->dTheta = *v;
    // Lengths given without a footprint stay, to be refused by the footprint's check.
    const bool footprint = !s.footprint.empty() && s.footprint != "none";
    // A beam width of 0.1 in the file is ignored when no footprint is chosen, but one given by the
    // user is passed on either way.
    if (const std::optional<double> v = s.beamWidth ? s.beamWidth : footprint ? file.beamWidth : std::nullopt)
        side->beamWidth = *v;
    if (const std::optional<double> v = s.sampleLength ? s.sampleLength : footprint ? file.sampleLength : std::nullopt)
        side->sampleLength = *v;
}

bool parseObjective(const std::string& text, fit::Objective* objective, std::string* error) {
    // The match is exact, and *objective is not changed when the text is refused.
    if (text == "chi2") *objective = fit::Objective::ChiSquared;
    else if (text == "log") *objective = fit::Objective::Log;
    else {
        *error = fit::choiceProblem("objective", fit::objectiveChoices(), text);
        return false;
    }
    return true;
}

}  // namespace tessan::cli
