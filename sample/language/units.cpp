/*
 * Turns a unit as a file spells it into the factor that scales its number to the internal unit.
 * The spelling is normalised, then matched exactly against the table rows of one quantity. That
 * quantity can come from a parameter's dotted name, and each quantity has a canonical unit whose
 * factor is 1.
 */
#include "sample/language/units.h"

namespace tessan::sample {

namespace {

// A file's number times `factor` is the internal number: 5 nm becomes 5 * 10.0 = 50 angstrom.
struct UnitFactor {
    Quantity quantity;
    const char* unit;
    double factor;
};

// Lengths to Å, mass densities to g/cm³, number densities to 1/nm³, SLDs to 1e-6 Å⁻².
constexpr UnitFactor kUnits[] = {
    {Quantity::Length, "angstrom", 1.0},
    {Quantity::Length, "nm", 10.0},
    {Quantity::Length, "um", 1e4},
    {Quantity::Length, "mm", 1e7},
    {Quantity::Length, "m", 1e10},
    {Quantity::MassDensity, "g/cm^3", 1.0},
    {Quantity::MassDensity, "kg/m^3", 1e-3},
    {Quantity::MassDensity, "g/ml", 1.0},
    {Quantity::NumberDensity, "1/nm^3", 1.0},
    {Quantity::NumberDensity, "1/angstrom^3", 1e3},
    {Quantity::NumberDensity, "1/cm^3", 1e-21},
    {Quantity::Sld, "1/angstrom^2", 1e6},
    {Quantity::Sld, "1e-6/angstrom^2", 1.0},
    {Quantity::Sld, "1/nm^2", 1e4},
    {Quantity::MagneticMoment, "muB", 1.0},
    {Quantity::Fraction, "", 1.0},
};

// Spaces dropped, `**` read as `^`, Å and "A" for angstrom.
std::string normalised(std::string_view unit) {
    std::string text;
    for (size_t i = 0; i < unit.size(); ++i) {
        if (unit[i] == ' ' || unit[i] == '\t') continue;
        if (unit[i] == '*' && i + 1 < unit.size() && unit[i + 1] == '*') {
            text += '^';
            ++i;
            continue;
        }
        text += unit[i];
    }
    // The order matters: "Angstroms" first becomes "angstroms", and only the next spelling in the
    // list drops the plural s.
    for (const char* spelling : {"\xc3\x85", "Angstrom", "angstroms", "AA"}) {
        const std::string s(spelling);
        for (size_t at = text.find(s); at != std::string::npos; at = text.find(s))
            text.replace(at, s.size(), "angstrom");
    }
    return text;
}

}  // namespace

// Writes *factor only on success and *error only on failure; both pointers must be valid.
bool unitFactor(Quantity quantity, std::string_view unit, double* factor, std::string* error) {
    const std::string text = normalised(unit);
    std::string known;
    for (const UnitFactor& u : kUnits) {
        if (u.quantity != quantity) continue;
        if (text == u.unit) {
            *factor = u.factor;
            return true;
        }
        // Collected while searching, so a failed search already has its list of alternatives for
        // the message.
        known += known.empty() ? "" : ", ";
        known += u.unit;
    }
    *error = "unknown unit '" + std::string(unit) + "'" +
             (known.empty() ? "" : "; known here: " + known);
    return false;
}

// Only the text after the last dot counts: "film.thickness" gives Length, and so does a bare
// "thickness".
Quantity quantityOfParameter(std::string_view name) {
    const size_t dot = name.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
    if (last == "thickness" || last == "roughness") return Quantity::Length;
    if (last == "mass_density") return Quantity::MassDensity;
    if (last == "number_density") return Quantity::NumberDensity;
    if (last == "sld" || last == "isld") return Quantity::Sld;
    if (last == "magnetic_moment") return Quantity::MagneticMoment;
    return Quantity::Fraction;
}

// These spellings must stay in kUnits with factor 1.0, or written files would not read back
// unchanged.
std::string_view canonicalUnit(Quantity quantity) {
    switch (quantity) {
        case Quantity::Length: return "angstrom";
        case Quantity::MassDensity: return "g/cm^3";
        case Quantity::NumberDensity: return "1/nm^3";
        case Quantity::Sld: return "1e-6/angstrom^2";
        case Quantity::MagneticMoment: return "muB";
        case Quantity::Fraction: return "";
    }
    return "";
}

}  // namespace tessan::sample
