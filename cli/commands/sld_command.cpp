/*
 * Runs one SLD calculation from the command line and prints it as a table of labelled rows.
 * runSldCommand has the arguments parsed into a request, hands that to calculateSld and passes
 * request and result to printResult. Warnings and errors go to err and the table to out, so
 * redirected output holds the table alone.
 */
#include "cli/commands/sld_command.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "cli/commands/exit_codes.h"
#include "cli/commands/sld_options.h"
#include "sample/materials/sld_request.h"

namespace tessan::cli {

namespace {

// Six significant digits fit the 32-byte buffer with room to spare, even with a sign and a
// three-digit exponent.
std::string shown(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// The absorption length in the unit that reads best: Å, µm, mm or m.
std::string length(double angstroms) {
    // Infinity has to be caught first, as it would fail every comparison below and be printed in
    // metres.
    if (std::isinf(angstroms)) return "infinite (no absorption)";
    // For example 25000 Å is not below 1e4 but is below 1e7, so it is shown as 25000 * 1e-4 = 2.5
    // µm.
    if (angstroms < 1e4) return shown(angstroms) + " Å";
    if (angstroms < 1e7) return shown(angstroms * 1e-4) + " µm";
    if (angstroms < 1e10) return shown(angstroms * 1e-7) + " mm";
    return shown(angstroms * 1e-10) + " m";
}

// Number density is scaled by 1000 because 1 nm^3 is 1000 Å^3: 0.091 formula units per Å^3 print
// as 91.
void printResult(const sample::SldRequest& request, const sample::SldResult& result,
                 std::ostream& out) {
    const bool xray = request.probe == sample::Probe::xray;
    out << "formula            " << result.formula.text << " ("
        << shown(sample::formulaMass(result.formula)) << " g/mol)\n"
        << "mass density       " << shown(result.massDensity) << " g/cm^3 ("
        << result.densitySource << ")\n"
        << "number density     " << shown(result.formulaUnitsPerA3 * 1000)
        << " formula units per nm^3\n";
    if (xray) {
        out << "probe              X-rays, " << shown(result.energyKeV) << " keV ("
            << shown(result.wavelengthAngstrom) << " Å)\n";
    } else {
        out << "probe              neutrons, " << shown(result.wavelengthAngstrom) << " Å\n";
    }
    out << "SLD real           " << shown(result.sld.real) << " × 10^-6 Å^-2\n"
        << "SLD imaginary      " << shown(result.sld.imag)
        << " × 10^-6 Å^-2 (absorption, positive: rho = real - i*imaginary)\n"
        << "absorption length  " << length(result.absorptionLengthAngstrom) << " (1/e)\n";
    // Tests whether a moment was given, not its size, so a moment of 0 still gets its row.
    if (request.magneticMoment) {
        out << "magnetic SLD       " << shown(result.magneticSld) << " × 10^-6 Å^-2 ("
            << shown(*request.magneticMoment) << " μB per formula unit)\n";
    }
}

}  // namespace

int runSldCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    sample::SldRequest request;
    // A status here means that parsing has already printed the help or the misuse, so it is
    // returned without another message.
    if (std::optional<int> status = parseSldOptions(args, &request, out, err)) return *status;
    sample::SldResult result;
    std::string error;
    if (!sample::calculateSld(request, &result, &error)) {
        err << "tessan-host sld: " << error << '\n';
        return kExitUsage;
    }
    for (const std::string& warning : result.warnings) {
        err << "tessan-host sld: warning: " << warning << '\n';
    }
    printResult(request, result, out);
    return kExitSuccess;
}

}  // namespace tessan::cli
