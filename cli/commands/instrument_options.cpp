/*
 * Ties the angle-scan options to the fields of an InstrumentSettings, tells whether one of them
 * was given, and hands the probe options on to the instrument. Declaring passes addresses that
 * parsing fills later, so the settings must outlive the parse, and the other two functions make
 * sense only after it.
 */
#include "cli/commands/instrument_options.h"

namespace tessan::cli {

void declareInstrumentOptions(CommandLine* line, InstrumentSettings* s) {
    line->text("--columns", &s->columns, "LIST",
               "what the columns of a plain-text --data file hold, in order, from\n"
               "2theta theta q r dr counts time attenuation scan dq dtheta skip\n"
               "(e.g. 2theta,counts,time); angles in degrees. Counts become the\n"
               "rate counts*attenuation/time with Poisson errors sqrt(counts), one\n"
               "count for an empty bin, unless dr gives the counts' own; a new\n"
               "scan starts where scan changes or the angle falls back, and the\n"
               "scans merge into one curve. Points at theta <= 0 are skipped");
    line->text("--wavelengths", &s->probe.wavelengths, "L:W,...",
               "angle data: several lines of the source with their weights, e.g.\n"
               "Cu K-alpha1 and 2: 1.54056:1,1.54439:0.5; the weighted sum of the\n"
               "curves is the model");
    line->choice("--footprint", &s->footprint, {"gaussian", "rectangular", "none"},
                 "angle data: multiply the model by the fraction of the beam that\n"
                 "falls on the sample: a Gaussian beam of FWHM --beam-width, or a\n"
                 "rectangular one of that full width, on a sample --sample-length\n"
                 "long (fitted as beamWidth, sampleLength)");
    line->number("--beam-width", &s->beamWidth, "the beam's width (mm) for --footprint");
    line->number("--sample-length", &s->sampleLength, "the sample's length along the beam (mm) for --footprint");
    line->number("--theta-offset", &s->thetaOffset,
                 "angle data: degrees added to every measured theta before Q is\n"
                 "formed (fitted as thetaOffset); default 0");
    line->number("--dtheta", &s->dTheta,
                 "angle data: the beam's angular divergence (degrees, FWHM) in place\n"
                 "of a dtheta column (fitted as dTheta): (dQ/Q)^2 = (dlambda/lambda)^2\n"
                 "+ (dtheta/tan theta)^2");
    line->number("--dlambda-over-lambda", &s->dLambdaOverLambda,
                 "angle data: the relative wavelength spread (FWHM)");
}

bool instrumentGiven(const InstrumentSettings& s) {
    // --probe, --energy and --wavelength are left out of the test because they can describe a
    // sample as well: alone they do not make the data an angle scan.
    return !s.columns.empty() || !s.probe.wavelengths.empty() || !s.footprint.empty() || s.beamWidth ||
           s.sampleLength || s.thetaOffset || s.dTheta || s.dLambdaOverLambda;
}

void shareProbeOptions(ProbeOptions* probe, InstrumentSettings* instrument, bool sample) {
    // The kind of probe is shared in every case; only the energy and wavelength depend on the test
    // below. With a sample and --wavelengths, an --energy of 8 stays with the sample while the
    // instrument works from its lines.
    instrument->probe.probe = probe->probe;
    // A sample seen through lines of their own (--wavelengths) takes its photon energy
    // from --energy or --wavelength; without a sample the instrument refuses the pair.
    if (!sample || instrument->probe.wavelengths.empty()) {
        instrument->probe.energy = probe->energy;
        instrument->probe.wavelength = probe->wavelength;
    }
    // Must follow the copy above, or the instrument would lose the wavelength too. The test needs
    // the word itself: an empty probe, whose kind is still open, keeps its wavelength.
    if (probe->probe == "neutron") probe->wavelength.reset();
}

}  // namespace tessan::cli
