// A fit description file (YAML): the function, the model file, one entry per
// measurement and the parameters, for fits of several measurements at once.
//
//   function: TessanAll            # optional, TessanAll by default
//   model: film.txt                # coefficient wave in the model-file format, or
//   sample: film.yaml              #   a sample in the model language (it chooses the
//   probe: xray                    #   function; probe, energy or wavelength say how
//   energy: 8.048                  #   it is seen; its names hold a '.': Fe.thickness)
//   set: {V_gausspoints: 21}       # globals the plug-in reads, optional
//   measurements:
//     - label: d2o                 # names its own parameters: d2o.sldBacking
//       data: d2o.dat              # Tessan_bmagAll: data: {up: FILE, down: FILE}
//       q-min: 0.01                # optional Q window, resolution settings:
//       q-max: 0.25                #   q-offset, dq or dq-percent (starts of the
//       dq-percent: 5              #   host's qOffset, dQ, dQPercent), resolution:
//                                  #   fwhm|sigma, unweighted: true, objective: log
//       columns: 2theta,counts     # an angle scan: with wavelength: (Å), energy: (keV),
//       wavelength: 1.5406         #   wavelengths: 1.54056:1,1.54439:0.5, probe,
//                                  #   footprint, beam-width, sample-length (mm),
//                                  #   theta-offset, dtheta (°), dlambda-over-lambda
//       parameters:                # this measurement's own parameters
//         sldBacking: [6.0, 6.4]   #   [lo, hi]: varied from the model's value
//         background: {value: 2e-6, vary: [1e-7, 1e-5]}
//         roughnessBacking: {vary: [1, 10], prior: {normal: [3, 0.5]}}
//     - label: h2o
//       data: h2o.dat
//       parameters: {sldBacking: -0.56}   # a number: set and held
//   parameters:                    # shared by every measurement, or label.name
//     thickness1: [100, 200]
//
// A measurement of a mixed area (a film with holes, domains) lists its laterally
// separate structures in place of parameters; R = sum w_i R_i, one call per component:
//
//     - label: patchy              # the dataset's label
//       data: patchy.dat
//       mixture:
//         - label: covered         # names its parameters as a measurement does
//           weight: 0.7            # start of its area fraction; by default the rest is
//         - label: bare            #   shared equally; the weights sum to 1
//           model: bare.txt        # optional: the description's model by default
//           parameters: {thickness1: 12}
//
// A component with a model file of its own owns its layers' parameters (in every
// measurement, as a claimed name is); the substrate, scale, background and host side
// stay shared unless claimed. Each component but the last adds label.fraction, its
// share of the weight the earlier ones leave (see fit::Problem::mixtureWeights).
//
// A name that no measurement claims is shared: one parameter for all of them. A name
// that a measurement claims (in its entry, or as label.name here) is its own in every
// measurement, named label.name. Paths are relative to the description's folder.
// With a sample, whose names hold a '.', a top-level name is label.name only when its
// first part is a measurement's label.
#ifndef TESSAN_FORMATS_FIT_DESCRIPTION_H
#define TESSAN_FORMATS_FIT_DESCRIPTION_H

#include <optional>
#include <string>
#include <vector>

#include "formats/global_setting.h"
#include "formats/data_file.h"
#include "formats/instrument_settings.h"

namespace tessan::cli {

struct DescribedParameter {
    std::string name;  // bare, or label.name at the top level
    std::optional<double> value;
    bool varied = false;
    double lower = 0;
    double upper = 0;
    // prior: {normal: [mean, sd]}: a Gaussian prior on the parameter.
    bool hasPrior = false;
    double priorMean = 0, priorSd = 0;
    int line = 0;  // 1-based, for messages
};

// One structure of a mixed area.
struct DescribedComponent {
    std::string label;
    int line = 0;
    std::string modelFile;  // empty: the description's
    std::optional<double> weight;
    std::vector<DescribedParameter> parameters;  // bare names, this component's own
};

struct DescribedMeasurement {
    std::string label;
    int line = 0;
    std::string dataFile;      // the data, or the spin-up data of a polarised pair
    std::string spinDownFile;  // the spin-down data of a pair; empty otherwise
    int dataLine = 0;
    std::optional<double> qMin, qMax, qOffset, dq, dqPercent;
    std::optional<ResolutionKind> resolution;
    bool unweighted = false;
    // An angle scan: columns, wavelength, energy, wavelengths, probe, footprint,
    // beam-width, sample-length, theta-offset, dtheta, dlambda-over-lambda.
    InstrumentSettings instrument;
    bool logObjective = false;  // objective: log
    std::vector<DescribedParameter> parameters;  // bare names, this measurement's own
    // Two or more for a mixed area (then `parameters` is empty: they are the
    // components'); empty otherwise.
    std::vector<DescribedComponent> mixture;
};

// series: one fit per file with the model and the parameters of the description:
//
//   series:
//     files: [T300K.ort, T310K.ort, "run/T3*K.ort"]   # a pattern: its files, sorted
//     key: data_source.sample.sample_parameters.temperature  # or values: [...] or regex:
//     start: warm                 # or independent
//     shared: [roughnessBacking]  # fitted once for all curves
//     strict: false
//     q-min: 0.01                 # and q-max, q-offset, dq, dq-percent, resolution,
//                                 #   unweighted, as a measurement takes them
//
// Top-level parameters are each curve's own unless `shared` names them. A file that
// does not exist is not refused here: the series marks it and goes on.
struct DescribedSeries {
    int line = 0;
    std::vector<std::string> files;  // resolved, patterns expanded
    std::vector<double> values;
    bool valuesGiven = false;
    std::string key, regex;
    std::string start;  // "warm", "independent" or empty
    std::vector<std::string> shared;
    bool strict = false;
    std::optional<double> qMin, qMax, qOffset, dq, dqPercent;
    std::optional<ResolutionKind> resolution;
    bool unweighted = false;
};

struct FitDescription {
    std::string source;  // the file's name, for messages
    std::string function = "TessanAll";
    int functionLine = 0;
    std::string modelFile;
    int modelLine = 0;
    // A sample in place of the model file, and how it is seen (empty: the defaults).
    std::string sampleFile;
    std::string probe;
    std::optional<double> energy, wavelength;
    std::vector<GlobalSetting> globals;
    std::vector<DescribedMeasurement> measurements;
    std::vector<DescribedParameter> parameters;  // top level: shared, or label.name
    std::optional<DescribedSeries> series;       // in place of measurements

    // "SOURCE:LINE: " for messages about an entry.
    std::string at(int line) const { return source + ":" + std::to_string(line) + ": "; }
};

// Reads and checks the structure: unknown keys, values of the wrong kind, missing
// entries, labels missing or used twice (a mixture's components' among them), a mixture
// of fewer than two components or whose weights are not fractions summing to 1, data or model files that do not exist, a
// label.name whose label is no measurement's, and a name both shared and a
// measurement's own. Paths are made relative to `directory` (empty: as written).
// Errors are "SOURCE:LINE: why". Names of the layout are checked when the problem
// is built.
bool parseFitDescription(const std::string& text, const std::string& source,
                         const std::string& directory, FitDescription* description,
                         std::string* error);
bool readFitDescription(const std::string& path, FitDescription* description, std::string* error);

}  // namespace tessan::cli

#endif
