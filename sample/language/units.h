// The units a sample file may write, as factors to the units a Description holds
// (description.h). Units are ASCII: `angstrom`, `nm`, `g/cm^3`, `1/angstrom^2`; `^` and
// `**` both mean a power, and spaces do not matter.
#ifndef TESSAN_SAMPLE_LANGUAGE_UNITS_H
#define TESSAN_SAMPLE_LANGUAGE_UNITS_H

#include <string>
#include <string_view>

namespace tessan::sample {

enum class Quantity { Length, MassDensity, NumberDensity, Sld, MagneticMoment, Fraction };

// The factor that turns a number in `unit` into the Description's unit for `quantity`;
// false with the units known for that quantity listed in *error.
bool unitFactor(Quantity quantity, std::string_view unit, double* factor, std::string* error);

// What a parameter named `name` measures, from its last part (`.thickness`,
// `.mass_density`, ...); fractions, scale, background and the host's parameters are pure
// numbers here.
Quantity quantityOfParameter(std::string_view name);

// The name of the Description's own unit as a file writes it (`angstrom`, `g/cm^3`, ...).
std::string_view canonicalUnit(Quantity quantity);

}  // namespace tessan::sample

#endif
