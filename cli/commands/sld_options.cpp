/*
 * Turns the arguments of the sld command into a request for calculateSld. The options write
 * straight into a local request and two flags; after a successful parse the probe is chosen from
 * the flags and the request is handed to the caller. Pairs that contradict each other are excluded
 * by the parser, while the meaning of the values together is left to calculateSld. The two long
 * strings hold the help around the option list.
 */
#include "cli/commands/sld_options.h"

#include "cli/commands/command_line.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host sld FORMULA [--density G_PER_CM3 | --number-density PER_NM3]\n"
    "                       [--neutron [--wavelength ANGSTROM] [--magnetic-moment MU_B]]\n"
    "       tessan-host sld FORMULA [--density G_PER_CM3 | --number-density PER_NM3]\n"
    "                       --xray (--energy KEV | --wavelength ANGSTROM)\n"
    "\n"
    "Prints the scattering length density (SLD) of a material given by its chemical\n"
    "formula and density, for neutrons (the default) or X-rays: the real part, the\n"
    "imaginary part (absorption) and the 1/e absorption length of the beam; for neutrons\n"
    "with --magnetic-moment, the magnetic SLD too.\n";

// The formulas and constants here are documentation, and nothing in this code computes with them.
// A change to the calculation must be repeated in this text. The examples follow its conversion:
// 1.5406 Å gives 12.39842 / 1.5406 = 8.048 keV, the energy used in the example before it.
const char kFooter[] =
    "Formulas: element symbols are case-sensitive (Co cobalt, CO carbon monoxide); counts\n"
    "may be decimal (Si0.9Ge0.1); groups take a count (Ca(OH)2); an isotope is written\n"
    "Fe[57]; D and T are deuterium and tritium.\n"
    "\n"
    "Density: without --density or --number-density a pure element takes its natural\n"
    "density, a compound of the table of common materials (oxides, nitrides, water, heavy\n"
    "water, polymers, solvents) its bulk density, and anything else an estimate from the\n"
    "atomic volumes of its elements, with a warning. Gases (H, N, O, F, Cl, the noble\n"
    "gases) must be given a density. --number-density counts formula units per nm^3.\n"
    "\n"
    "Conventions: SLDs are in 10^-6 Å^-2. The imaginary part is printed positive for an\n"
    "absorbing medium: the SLD is rho = real - i*imaginary (files in ORSO's model language\n"
    "write -imaginary; the plug-in's absorbing layout takes imaginary * 1e-6 as isld, in\n"
    "Å^-2). Neutrons: rho = N sum(b_c), with N the number density and b_c the bound\n"
    "coherent scattering lengths of Rauch and Waschkowski; absorption N sum(sigma_a) /\n"
    "(2 * 1.798 Å), the 1/v law, the same at every wavelength (for the resonance\n"
    "absorbers Cd, Sm, Eu and Gd only an estimate, as a note says); incoherent scattering\n"
    "is not included. X-rays: rho = N r_e sum(f1 + i f2), Henke's atomic scattering\n"
    "factors for Z = 1-92 between 0.03 and 30 keV, interpolated linearly in energy;\n"
    "E [keV] = 12.39842 / wavelength [Å]. The absorption length is 1 / (2 wavelength\n"
    "imaginary), the depth at which absorption alone leaves 1/e of the intensity.\n"
    "Magnetic SLD: N mu p, with mu in Bohr magnetons per formula unit and p = 2.6991 fm\n"
    "the neutron's magnetic scattering length per Bohr magneton (CODATA 2018).\n"
    "\n"
    "Exit status: 0 success; 1 the result could not be written; 2 bad usage or input.\n"
    "\n"
    "examples:\n"
    "  tessan-host sld Si\n"
    "  tessan-host sld D2O --density 1.107\n"
    "  tessan-host sld Fe --magnetic-moment 2.2\n"
    "  tessan-host sld C8H8 --density 1.05 --xray --energy 8.048\n"
    "  tessan-host sld Ni0.8Fe0.2 --number-density 91 --xray --wavelength 1.5406\n";

}  // namespace

// On help, misuse or a missing formula the caller's request is left as it was, because it is
// assigned after the last check.
std::optional<int> parseSldOptions(const std::vector<std::string>& args,
                                   sample::SldRequest* request, std::ostream& out,
                                   std::ostream& err) {
    // The command line below keeps pointers to this request and to the two flags, so they are
    // declared before it and outlive it.
    sample::SldRequest parsed;
    bool xray = false, neutron = false;
    CommandLine line("sld", kAbout, kFooter);
    line.positional("FORMULA", &parsed.formula, "the material's chemical formula");
    CLI::Option* mass = line.number("--density", &parsed.massDensity, "mass density in g/cm^3");
    CLI::Option* number = line.number("--number-density", &parsed.numberDensityPerNm3,
                                      "number density in formula units per nm^3");
    // One call is enough for both orders on the command line, since CLI11 records an exclusion on
    // both options.
    mass->excludes(number);
    CLI::Option* x = line.flag("--xray", &xray, "X-ray SLD (needs --energy or --wavelength)");
    // The neutron flag does not choose the probe, as neutrons are the default. It lets the choice
    // be written out, and lets the exclusion below refuse it together with --xray.
    CLI::Option* n = line.flag("--neutron", &neutron, "neutron SLD (the default)");
    x->excludes(n);
    CLI::Option* energy = line.number("--energy", &parsed.energyKeV,
                                      "X-rays: photon energy in keV (0.03 to 30)");
    CLI::Option* wavelength =
        line.number("--wavelength", &parsed.wavelengthAngstrom,
                    "wavelength in Å (X-rays: instead of --energy;\n"
                    "neutrons: for the absorption length, default 1.798)");
    // Energy and wavelength state the same thing for a photon, so giving both could contradict.
    // Whether X-rays got one of them is not tested here.
    energy->excludes(wavelength);
    // The parser accepts a moment with --xray too; no exclusion is declared for that pair.
    line.number("--magnetic-moment", &parsed.magneticMoment,
                "neutrons: magnetic moment in Bohr magnetons per formula\n"
                "unit, for the magnetic SLD");
    if (std::optional<int> status = line.parse(args, out, err)) return status;
    // The parser lets a missing positional through, so the formula is tested here; an empty
    // argument ends in the same message.
    if (parsed.formula.empty()) return line.misuse(err, "no FORMULA given");
    // What the values mean together is checked by calculateSld, in the words of every
    // front end.
    parsed.probe = xray ? sample::Probe::xray : sample::Probe::neutron;
    *request = std::move(parsed);
    // An empty optional tells the caller to go on with the calculation; a status of 0 would mean
    // that the command is finished.
    return std::nullopt;
}

}  // namespace tessan::cli
