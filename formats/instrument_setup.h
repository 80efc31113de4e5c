// How an angle scan's curve was made, in the words of the reports: the wavelength lines
// and what smeared it (a divergence, the data's dtheta column, a wavelength spread).
#ifndef TESSAN_FORMATS_INSTRUMENT_SETUP_H
#define TESSAN_FORMATS_INSTRUMENT_SETUP_H

#include <string>

#include "formats/curve_setup.h"
#include "fit/problem/host_side.h"
#include "fit/problem/instrument.h"

namespace tessan::cli {

// Sets setup's smearing for an angle scan: "dtheta = 0.01° (FWHM), dlambda/lambda =
// 0 at 1.54056 Å" and the like, or none with the reason. `smears`: the function can.
void describeInstrument(const fit::Instrument& instrument, const fit::HostSide& side, const MeasuredData& data,
                        const std::string& dataName, bool smears, CurveSetup* setup);

// "1.54056 Å" or "1.54056 Å (weight 1), 1.54439 Å (weight 0.5)".
std::string linesText(const fit::Instrument& instrument);

}  // namespace tessan::cli

#endif
