/*
 * Turns a user's request into an SLD, with its density, wavelength, absorption length and
 * warnings. The formula is parsed first, then the probe and the density are settled, and last the
 * neutron or X-ray calculation runs on those values. The steps fill one shared result in that
 * order, and the first to fail ends the calculation with its message. Options that contradict each
 * other are refused, so neither silently wins.
 */
#include "sample/materials/sld_request.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "sample/materials/physical_constants.h"

namespace tessan::sample {

namespace {

// Returns false so that a check can report and refuse in one statement; a null error drops the
// message.
bool fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
}

// %g keeps six significant digits, so 1234567 reads 1.23457e+06, and its longest output fits well
// within the buffer.
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Zero passes. The finite test has to come first because NaN < 0 is false and would slip through
// the second.
bool checkDensity(const char* what, const char* unit, double value, std::string* error) {
    if (!std::isfinite(value)) {
        return fail(error, std::string(what) + " " + number(value) + " is not a finite number");
    }
    if (value < 0) {
        return fail(error, std::string(what) + " " + number(value) + " " + unit +
                               " is negative");
    }
    return true;
}

// Needs result->formula already parsed, since converting between mass and number density depends
// on it. Each successful path sets both densities and their source.
bool resolveDensity(const SldRequest& request, SldResult* result, std::string* error) {
    if (request.massDensity && request.numberDensityPerNm3) {
        return fail(error, "give a mass density or a number density, not both");
    }
    if (request.massDensity) {
        if (!checkDensity("mass density", "g/cm^3", *request.massDensity, error)) return false;
        result->massDensity = *request.massDensity;
        result->formulaUnitsPerA3 = numberDensityFromMass(result->formula, result->massDensity);
        result->densitySource = "given";
        return true;
    }
    if (request.numberDensityPerNm3) {
        if (!checkDensity("number density", "per nm^3", *request.numberDensityPerNm3, error)) {
            return false;
        }
        constexpr double kCubicAngstromsPerNm3 = 1000;
        result->formulaUnitsPerA3 = *request.numberDensityPerNm3 / kCubicAngstromsPerNm3;
        // Mass density is proportional to number density, so dividing by the number density at 1
        // g/cm^3 inverts the conversion. For H2O, 66.8 per nm^3 is 0.0668 per Å^3, and 1 g/cm^3
        // gives about 0.0334, hence 2 g/cm^3.
        result->massDensity =
            result->formulaUnitsPerA3 / numberDensityFromMass(result->formula, 1.0);
        result->densitySource = "from the number density given";
        return true;
    }
    DefaultDensity density;
    if (!lookupDefaultDensity(result->formula, &density, error)) return false;
    result->massDensity = density.gramsPerCm3;
    result->formulaUnitsPerA3 = numberDensityFromMass(result->formula, density.gramsPerCm3);
    result->densitySource = density.description;
    // Only an estimated default adds a warning; other defaults are told apart by densitySource
    // alone.
    if (density.source == DefaultDensity::Source::estimate) {
        result->warnings.push_back(estimatedDensityWarning(result->formula, density));
    }
    return true;
}

bool resolveProbe(const SldRequest& request, SldResult* result, std::string* error) {
    // Negating the comparison refuses NaN along with zero and negative values; infinity needs the
    // separate finite test.
    if (request.wavelengthAngstrom && !(*request.wavelengthAngstrom > 0 &&
                                        std::isfinite(*request.wavelengthAngstrom))) {
        return fail(error, "wavelength " + number(*request.wavelengthAngstrom) +
                               " Å is not a positive number");
    }
    result->probe = request.probe;
    // The test is for presence, so even a moment of 0 is refused with X-rays.
    if (request.magneticMoment) {
        if (request.probe != Probe::neutron) {
            return fail(error, "a magnetic moment belongs to neutrons; X-rays do not see it");
        }
        if (!std::isfinite(*request.magneticMoment)) {
            return fail(error, "magnetic moment " + number(*request.magneticMoment) +
                                   " is not a finite number");
        }
    }
    if (request.probe == Probe::neutron) {
        if (request.energyKeV) {
            return fail(error, "a photon energy belongs to X-rays; neutrons take a wavelength");
        }
        // The neutron SLDs do not depend on this wavelength; it enters through the absorption
        // length only. energyKeV keeps its 0.
        result->wavelengthAngstrom = request.wavelengthAngstrom.value_or(kThermalWavelengthAngstrom);
        return true;
    }
    if (request.energyKeV && request.wavelengthAngstrom) {
        return fail(error, "give a photon energy or a wavelength, not both");
    }
    if (!request.energyKeV && !request.wavelengthAngstrom) {
        return fail(error, "X-ray SLDs need a photon energy (keV) or a wavelength (Å)");
    }
    // Exactly one of the two is set here, and the other follows from it: 8 keV gives 12.398 / 8 ≈
    // 1.55 Å. The energy's range is not tested until xraySld, which refuses zero or negative
    // values before any result is handed out.
    result->energyKeV = request.energyKeV ? *request.energyKeV
                                          : photonEnergyKeV(*request.wavelengthAngstrom);
    result->wavelengthAngstrom = request.wavelengthAngstrom
                                     ? *request.wavelengthAngstrom
                                     : kPhotonKeVAngstrom / result->energyKeV;
    return true;
}

}  // namespace

// Works in a local result that is moved out only at the end, so a failure leaves the caller's
// *result as it was.
bool calculateSld(const SldRequest& request, SldResult* result, std::string* error) {
    SldResult computed;
    if (!parseFormula(request.formula, &computed.formula, error) ||
        !resolveProbe(request, &computed, error) || !resolveDensity(request, &computed, error)) {
        return false;
    }
    if (request.probe == Probe::neutron) {
        if (!checkedNeutronSld(computed.formula, computed.formulaUnitsPerA3, &computed.sld,
                               error)) {
            return false;
        }
        computed.magneticSld =
            magneticSld(computed.formulaUnitsPerA3, request.magneticMoment.value_or(0));
        for (std::string& note : neutronAbsorptionNotes(computed.formula)) {
            computed.warnings.push_back(std::move(note));
        }
    } else if (!xraySld(computed.formula, computed.formulaUnitsPerA3, computed.energyKeV,
                        &computed.sld, error)) {
        return false;
    }
    // The intensity falls as exp(-μ z) with μ = 2 λ ρ″ for both probes (1/v absorption
    // for neutrons; μ = 2 r_e λ N f2 for X-rays).
    const double mu = 2 * computed.wavelengthAngstrom * computed.sld.imag * 1e-6;
    // Without absorption μ is 0, and the length becomes infinite instead of a division by zero. An
    // imaginary part of 0.5 at 1.55 Å gives μ = 1.55e-6 per Å, a length of about 645,000 Å.
    computed.absorptionLengthAngstrom =
        mu > 0 ? 1 / mu : std::numeric_limits<double>::infinity();
    *result = std::move(computed);
    return true;
}

}  // namespace tessan::sample
