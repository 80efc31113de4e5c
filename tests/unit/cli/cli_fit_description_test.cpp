// Reading fit description files: what they hold, and the files refused with their line.
#include "formats/fit_description.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/host/scratch_directory.h"

namespace {

using tessan::cli::FitDescription;

// Each test gets a fixture of its own, so SetUp runs again for every TEST_F and files one test
// adds, such as the T3*K.ort pair, are not made for the others. The YAML itself is never written
// to disk: it goes to the parser as a string, and only the files it names have to exist here.
class FitDescriptionFile : public ::testing::Test {
protected:
    // Puts one entry of each kind in the directory: readable files, a folder and a FIFO. The
    // parser looks at the files a description names, so the accepted descriptions need film.txt
    // and both .dat files in place, while the refused ones use the folder and the FIFO to get
    // their own messages.
    void SetUp() override {
        files.write("film.txt", "1 1 2.07 6.36 1e-7 3\n100 1.5 0 4\n");
        files.write("d2o.dat", "0.01 0.5 0.01\n");
        files.write("h2o.dat", "0.01 0.5 0.01\n");
        std::filesystem::create_directory(files.path() + "/folder");
        // A FIFO nobody writes to blocks an ordinary open for reading, so the parser has to tell
        // its type before opening it; otherwise the FIFO case would hang instead of failing.
        // ASSERT is used because a fatal failure in SetUp keeps the test body from running without
        // the FIFO.
        ASSERT_EQ(mkfifo((files.path() + "/fifo").c_str(), 0600), 0);
    }
    // The name "fit.yaml" only serves as the prefix of error messages. The scratch path is the
    // directory that relative file names are resolved against, which is why the tests expect
    // files.path() in front of each name. Returns false with the reason in *error when the text is
    // refused.
    bool parse(const std::string& yaml, FitDescription* d, std::string* error) {
        return tessan::cli::parseFitDescription(yaml, "fit.yaml", files.path(), d, error);
    }
    // Declared in the fixture so that tests can both add files and build the full paths they
    // expect from files.path().
    ScratchDirectory files;
};

const char* const kCoRefinement = R"(model: film.txt
set: {V_gausspoints: 21}
measurements:
  - label: d2o
    data: d2o.dat
    q-max: 0.25
    dq-percent: 5
    resolution: sigma
    parameters:
      sldBacking: [6.0, 6.4]
      background: {value: 2e-6, vary: [1e-7, 1e-5]}
  - label: h2o
    data: h2o.dat
parameters:
  thickness1: [50, 150]
  h2o.sldBacking: -0.56
  roughnessBacking: {vary: [1, 9], prior: {normal: [3, 0.5]}}
)";

// Covers the ways to write a parameter: a pair of numbers is a range to vary, a single number is a
// fixed value, and a map can hold value, vary and prior together. The sizes are checked with
// ASSERT before any element is indexed, so a short result ends the test instead of reading past
// the end.
TEST_F(FitDescriptionFile, ReadsMeasurementsAndTheirParameters) {
    FitDescription d;
    std::string error;
    ASSERT_TRUE(parse(kCoRefinement, &d, &error)) << error;
    // The description has no "function" key, so this is the default. Descriptions with spin pairs
    // name another function themselves.
    EXPECT_EQ("TessanAll", d.function);
    EXPECT_EQ(files.path() + "/film.txt", d.modelFile);
    ASSERT_EQ(1u, d.globals.size());
    EXPECT_EQ("V_gausspoints", d.globals[0].first);
    ASSERT_EQ(2u, d.measurements.size());
    const auto& d2o = d.measurements[0];
    EXPECT_EQ("d2o", d2o.label);
    EXPECT_EQ(files.path() + "/d2o.dat", d2o.dataFile);
    EXPECT_EQ(0.25, d2o.qMax);
    // The entry gives q-max but no q-min, and a key left out must leave its field unset.
    EXPECT_FALSE(d2o.qMin);
    EXPECT_EQ(5, d2o.dqPercent);
    EXPECT_EQ(tessan::cli::ResolutionKind::Sigma, d2o.resolution);
    ASSERT_EQ(2u, d2o.parameters.size());
    EXPECT_TRUE(d2o.parameters[0].varied);
    // [6.0, 6.4] gives only the bounds. No starting value is made up from them, so value stays
    // unset while varied is true and upper is 6.4.
    EXPECT_FALSE(d2o.parameters[0].value);
    EXPECT_EQ(6.4, d2o.parameters[0].upper);
    // The map form keeps its value beside the range: 2e-6 lies within vary's 1e-7 to 1e-5.
    EXPECT_EQ(2e-6, d2o.parameters[1].value);
    EXPECT_EQ(11, d2o.parameters[1].line);
    ASSERT_EQ(3u, d.parameters.size());
    // A parameter addressed by label stays in the top-level list, in file order and with its
    // prefix. It is not moved into the h2o measurement's own parameters.
    EXPECT_EQ("h2o.sldBacking", d.parameters[1].name);
    // A bare number, here -0.56, fixes the parameter: no range and no prior.
    EXPECT_FALSE(d.parameters[1].varied);
    EXPECT_FALSE(d.parameters[1].hasPrior);
    EXPECT_TRUE(d.parameters[2].varied && d.parameters[2].hasPrior);
    // normal: [3, 0.5] is read as mean first, then standard deviation.
    EXPECT_EQ(3, d.parameters[2].priorMean);
    EXPECT_EQ(0.5, d.parameters[2].priorSd);
}

// A pattern's files come sorted; a plain name is kept even when it does not exist, for
// the series to mark.
TEST_F(FitDescriptionFile, ReadsASeriesWithItsFilesValuesAndCurveSettings) {
    // Written in the opposite order to the one expected, so the result shows sorting and not the
    // order of creation. The files are empty, which also shows that a series is accepted without
    // any data points in them.
    files.write("T310K.ort", "");
    files.write("T300K.ort", "");
    FitDescription d;
    std::string error;
    ASSERT_TRUE(parse("model: film.txt\nseries:\n  files: [\"T3*K.ort\", later.ort]\n"
                      "  values: [300, 310, 320]\n  shared: [roughnessBacking]\n  q-max: 0.2\n"
                      "  dq: 0.003\n  resolution: sigma\nparameters:\n  thickness1: [50, 150]\n"
                      "  sld1: 1.6\n",
                      &d, &error))
        << error;
    // Fatal, because everything below dereferences series, which is unset when the description has
    // none.
    ASSERT_TRUE(d.series);
    EXPECT_TRUE(d.measurements.empty());
    // The pattern expands where it stands in the list: "T3*K.ort" becomes T300K.ort and T310K.ort,
    // and later.ort follows although it was never written.
    EXPECT_EQ(d.series->files, (std::vector<std::string>{files.path() + "/T300K.ort", files.path() + "/T310K.ort",
                                                         files.path() + "/later.ort"}));
    // Values pair with the files after expansion, one each. The two list entries give three files,
    // so three values are right: 300 for T300K.ort, 310 for T310K.ort and 320 for later.ort.
    EXPECT_EQ(d.series->values, (std::vector<double>{300, 310, 320}));
    EXPECT_EQ(d.series->shared, std::vector<std::string>{"roughnessBacking"});
    EXPECT_EQ(d.series->qMax, 0.2);
    EXPECT_EQ(d.series->dq, 0.003);
    EXPECT_EQ(d.series->resolution, tessan::cli::ResolutionKind::Sigma);
    ASSERT_EQ(d.parameters.size(), 2u);
    EXPECT_EQ(d.parameters[1].value, 1.6);
}

// Every case must make the parser return false with a message that starts with the file name, the
// line at fault and the reason. A mismatch is recorded with EXPECT, so one bad case does not hide
// the ones after it.
TEST_F(FitDescriptionFile, RefusedFilesSayWhyAndWhere) {
    struct Case {
        // Printed only when the case fails, to tell which row of the table it was.
        const char* label;
        std::string yaml;
        std::string message;  // "fit.yaml:LINE: ..." starts with this
    };
    const std::string head = "model: film.txt\nmeasurements:\n  - label: d2o\n    data: d2o.dat\n";
    const std::string two = head + "  - label: h2o\n    data: h2o.dat\n";
    // When two lines conflict, the message leads with one and may name the other, so both numbers
    // depend on the layout of the text. The bounds -1e308 and 1e308 are each finite, but their
    // distance of 2e308 is beyond the largest double, hence a limit on the distance as well. The
    // weights 0.7 and 0.6 add up to 1.2999999999999998 in doubles, and the message shows that sum
    // unrounded. For broken YAML only the file and line are fixed, not the wording.
    const std::vector<Case> cases = {
        {"unknown top-level key", "model: film.txt\nmethod: lm\n", "fit.yaml:2: unknown key 'method'"},
        {"unknown measurement key", head + "    qmax: 0.2\n", "fit.yaml:5: unknown key 'qmax' in a measurement"},
        {"unknown parameter key", head + "parameters:\n  thickness1: {value: 3, bounds: [1, 2]}\n",
         "fit.yaml:6: unknown key 'bounds' in parameter thickness1"},
        {"measurement that does not exist", two + "parameters:\n  hdo.sldBacking: 3\n",
         "fit.yaml:8: 'hdo.sldBacking' names measurement 'hdo', which does not exist; the measurements are d2o, h2o"},
        {"data file missing", "model: film.txt\nmeasurements:\n  - label: d2o\n    data: nowhere.dat\n",
         "fit.yaml:4: cannot read '" + files.path() + "/nowhere.dat': No such file or directory"},
        {"data file a directory", "model: film.txt\nmeasurements:\n  - data: folder\n",
         "fit.yaml:3: cannot read '" + files.path() + "/folder': Is a directory"},
        {"data file a FIFO", "model: film.txt\nmeasurements:\n  - data: fifo\n",
         "fit.yaml:3: cannot read '" + files.path() + "/fifo': it is a FIFO, not a file"},
        {"no data key", "model: film.txt\nmeasurements:\n  - label: d2o\n    q-max: 0.2\n",
         "fit.yaml:3: a measurement needs its data file"},
        {"model file missing", "model: none.txt\n", "fit.yaml:1: cannot read '" + files.path() + "/none.txt': No such file or directory"},
        {"shared and per-measurement, in the entry",
         head + "    parameters: {sldBacking: 6.3}\nparameters:\n  sldBacking: [1, 2]\n",
         "fit.yaml:7: 'sldBacking' is shared here but a measurement's own at line 5"},
        {"shared and per-measurement, by label", two + "parameters:\n  sldBacking: [1, 2]\n  h2o.sldBacking: 3\n",
         "fit.yaml:8: 'sldBacking' is shared here but a measurement's own at line 9"},
        {"twice for one measurement", head + "    parameters: {sldBacking: 6.3}\nparameters:\n  d2o.sldBacking: 2\n",
         "fit.yaml:7: 'd2o.sldBacking' is also given in its measurement's entry at line 5"},
        {"labels missing", "model: film.txt\nmeasurements:\n  - data: d2o.dat\n  - data: h2o.dat\n",
         "fit.yaml:3: with several measurements each needs a label"},
        {"label with a slash", "model: film.txt\nmeasurements:\n  - label: x/evil\n    data: d2o.dat\n",
         "fit.yaml:3: a label becomes part of file names, so it holds only letters, digits, '_' and '-', not '/'"},
        {"label with a line break", "model: film.txt\nmeasurements:\n  - label: \"a\\nb\"\n    data: d2o.dat\n",
         "fit.yaml:3: a label becomes part of file names, so it holds only letters, digits, '_' and '-', not a line break"},
        {"label with a space", "model: film.txt\nmeasurements:\n  - label: d 2o\n    data: d2o.dat\n",
         "fit.yaml:3: a label becomes part of file names, so it holds only letters, digits, '_' and '-', not ' '"},
        {"label with a dot", "model: film.txt\nmeasurements:\n  - label: .d2o\n    data: d2o.dat\n",
         "fit.yaml:3: a label names parameters as label.name, so it cannot hold a '.'"},
        {"label twice", head + "  - label: d2o\n    data: h2o.dat\n", "fit.yaml:5: two measurements are labelled 'd2o'"},
        {"bounds the wrong way", head + "parameters:\n  thickness1: [5, 1]\n",
         "fit.yaml:6: thickness1: the lower bound 5 must be below the upper bound 1"},
        {"bound not a number", head + "parameters:\n  thickness1: [.nan, 5]\n",
         "fit.yaml:6: thickness1: bounds must be finite numbers, not nan:5"},
        {"bound nan as typed on the command line", head + "parameters:\n  thickness1: [nan, 5]\n",
         "fit.yaml:6: thickness1: bounds must be finite numbers, not nan:5"},
        {"bound infinite", head + "parameters:\n  thickness1: [1, .inf]\n",
         "fit.yaml:6: thickness1: bounds must be finite numbers, not 1:inf"},
        {"bounds too wide", head + "parameters:\n  thickness1: [-1e308, 1e308]\n",
         "fit.yaml:6: thickness1: the bounds may be at most 1e+300 apart, not -1e+308:1e+308"},
        {"q-offset not finite", head + "    q-offset: .nan\n", "fit.yaml:5: q-offset must be a finite number, not nan"},
        {"resolution unknown", head + "    resolution: hwhm\n", "fit.yaml:5: resolution is fwhm or sigma, not 'hwhm'"},
        {"objective unknown", head + "    objective: l2\n", "fit.yaml:5: objective is chi2 or log, not 'l2'"},
        {"not a number", head + "    q-max: high\n", "fit.yaml:5: q-max must be a finite number"},
        {"mixture of one", head + "    mixture:\n      - label: a\n",
         "fit.yaml:6: a mixture lists two or more components"},
        {"mixture weights over 1", head + "    mixture:\n      - {label: a, weight: 0.7}\n      - {label: b, weight: 0.6}\n",
         "fit.yaml:6: the weights of a mixed area sum to 1, not 1.2999999999999998"},
        {"mixture and parameters", head + "    parameters: {sld1: 2}\n    mixture:\n      - {label: a}\n      - {label: b}\n",
         "fit.yaml:5: a mixed area's parameters are its components'"},
        {"mixture label twice", head + "    mixture:\n      - {label: d2o}\n      - {label: b}\n",
         "fit.yaml:6: the label 'd2o' is used twice"},
        {"prior of another shape", head + "parameters:\n  roughnessBacking: {vary: [1, 9], prior: {uniform: [1, 9]}}\n",
         "fit.yaml:6: unknown key 'uniform' in the prior of roughnessBacking"},
        {"prior sd not positive", head + "parameters:\n  roughnessBacking: {vary: [1, 9], prior: {normal: [3, -1]}}\n",
         "fit.yaml:6: prior of roughnessBacking: a normal prior needs a finite mean and a standard deviation above 0, not 3:-1"},
        {"dq and dq-percent", head + "    dq: 0.001\n    dq-percent: 3\n", "fit.yaml:6: give either dq or dq-percent, not both"},
        {"negative dq", head + "    dq: -0.001\n", "fit.yaml:5: dq must be a finite width of 0 or more, not -0.001"},
        {"negative dq-percent", head + "    dq-percent: -5\n",
         "fit.yaml:5: dq-percent must be a finite width of 0 or more, not -5"},
        {"points per Q not whole", "model: film.txt\nset: {V_gausspoints: 2.5}\n",
         "fit.yaml:2: set: V_gausspoints=2.5: the smearing takes a whole number of points per Q"},
        {"spin pair without both files",
         "function: Tessan_bmagAll\nmodel: film.txt\nmeasurements:\n  - data: {up: d2o.dat}\n",
         "fit.yaml:4: a spin pair needs both data files"},
        {"broken YAML", "model: film.txt\nmeasurements: [\n", "fit.yaml:3: "},
        {"empty file", "", "fit.yaml:1: a fit description is a map"},
        {"a measurement that is no map", "model: film.txt\nmeasurements: [3]\n",
         "fit.yaml:2: a measurement must be a map"},
        {"a global the plug-in does not read", "model: film.txt\nset:\n  Vmullayer: 2\n",
         "fit.yaml:3: set: Vmullayer: the plug-in reads no global 'Vmullayer'"},
        {"too many points per Q", "model: film.txt\nset: {Vmulrep: 3, V_gausspoints: 5000}\n",
         "fit.yaml:2: set: V_gausspoints=5000: at most 1024 points per Q"},
        {"series and measurements", head + "series: {files: [d2o.dat]}\n",
         "fit.yaml:3: a series fits each of its files with the model; give series or measurements"},
        {"series without files", "model: film.txt\nseries: {key: a.b}\n", "fit.yaml:2: a series needs its files"},
        {"series pattern without files", "model: film.txt\nseries: {files: \"none*.ort\"}\n",
         "fit.yaml:2: no file matches '" + files.path() + "/none*.ort'"},
        {"series values not one per file", "model: film.txt\nseries:\n  files: [d2o.dat, h2o.dat]\n  values: [1]\n",
         "fit.yaml:4: series values gives 1 value for 2 files"},
        {"series values two ways", "model: film.txt\nseries: {files: [d2o.dat], values: [1], key: a}\n",
         "fit.yaml:2: values, key and regex are three ways"},
        {"series regex that does not compile", "model: film.txt\nseries:\n  files: [d2o.dat]\n  regex: \"(\"\n",
         "fit.yaml:4: regex '(': missing )"},
        {"series start unknown", "model: film.txt\nseries:\n  files: [d2o.dat]\n  start: hot\n",
         "fit.yaml:4: start is warm or independent, not 'hot'"},
        {"series shared with a start", "model: film.txt\nseries:\n  files: [d2o.dat]\n  start: warm\n  shared: [scale]\n",
         "fit.yaml:4: shared fits the series as one problem"},
        {"series parameter with a label", "model: film.txt\nseries: {files: [d2o.dat]}\nparameters:\n  d2o.scale: 1\n",
         "fit.yaml:4: a series has no labels; name the parameter without one: 'scale'"},
        {"series of spin pairs", "function: Tessan_bmagAll\nmodel: film.txt\nseries: {files: [d2o.dat]}\n",
         "fit.yaml:3: a series fits single curves"},
    };
    for (const Case& c : cases) {
        // A new description for each case, so nothing read before an earlier refusal carries over.
        FitDescription d;
        std::string error;
        EXPECT_FALSE(parse(c.yaml, &d, &error)) << c.label;
        // rfind with position 0 can match only at the very start, so this is a "starts with" test.
        // It gives 0 on a match and npos otherwise, and lets a message go on after the part in the
        // table.
        EXPECT_EQ(0u, error.rfind(c.message, 0)) << c.label << ": " << error;
    }
}

}  // namespace
