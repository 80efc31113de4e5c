// What a problem refuses before any work, and the named parameters it offers.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "fit/evaluation/evaluator.h"
#include "fit/problem/problem.h"
#include "fit_fixture.h"

namespace {

// Tests how a Problem turns measurements into named parameters, how ties, sharing and a
// measurement's own coefficient model change those names, and which input is refused with which
// message. The tests start from one small film, alter a few fields and add it to a Problem, since
// parameters can be named only after that. They then set, vary or tie parameters, and either
// validate the problem or apply its values to a coefficient wave. A start whose curve is not
// finite passes validation and is caught by checkStart, which needs an Evaluator and the plug-in.
tessan::fit::Measurement smallMeasurement() {
    tessan::fit::Measurement m;
    m.function = &fit_fixture::function();
    m.coefficients = fit_fixture::oneLayerFilm();
    m.q = {0.02, 0.04, 0.06, 0.08};
    m.r = {0.5, 0.01, 1e-3, 1e-4};
    m.dr = {0.05, 1e-3, 1e-4, 1e-5};
    m.source = "film.dat";
    m.lines = {3, 4, 5, 6};
    return m;
}

TEST(FitProblem, NamesEveryLayoutEntryAndTheHostSide) {
    tessan::fit::Problem problem;
    std::string error;
    tessan::fit::Measurement m = smallMeasurement();
    m.function = &fit_fixture::function("Tessan_imagAll");
    // Two layers and a block of one layer in the absorbing layout.
    m.coefficients = {2, 1, 0, 0, 2.07, 0, 1e-7, 3, 10, 1, 0, 2, 20, 2, 0, 3, 30, 3, 0, 4};
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    std::vector<std::string> names;
    for (const auto& p : problem.parameters()) names.push_back(p.name);
    const std::vector<std::string> expected = {
        "scale", "sldFronting", "isldFronting", "sldBacking", "isldBacking", "background",
        "roughnessBacking", "thickness1", "sld1", "isld1", "roughness1", "thickness2", "sld2",
        "isld2", "roughness2", "blockThickness1", "blockSld1", "blockIsld1", "blockRoughness1",
        "qOffset", "dQ", "dQPercent"};
    EXPECT_EQ(names, expected);
    // Of the 20 coefficients 8 come first and the two counted layers take 4 each, so the 4 left
    // over make one block layer.
    EXPECT_EQ(problem.blockLayers(0), 1);
    // Parameter 18 reads coefficient 19, the last one: the leading layer count gets no parameter,
    // so the list runs one behind the wave.
    EXPECT_EQ(problem.parameters()[18].value, 4.0);
}

// Two contrasts of one film share its thickness: one parameter sets both waves.
TEST(FitProblem, ATiedParameterSetsTheEntriesOfEveryMeasurement) {
    tessan::fit::Problem problem;
    std::string error;
    tessan::fit::Measurement d2o = smallMeasurement(), h2o = smallMeasurement();
    d2o.label = "d2o";
    h2o.label = "h2o";
    ASSERT_TRUE(problem.addMeasurement(d2o, &error)) << error;
    ASSERT_TRUE(problem.addMeasurement(h2o, &error)) << error;
    EXPECT_GE(problem.indexOf("h2o.sldBacking"), 0);
    EXPECT_FALSE(problem.tie("d2o.thickness1", "h2o.sld1", &error));  // Å against SLD
    ASSERT_TRUE(problem.tie("d2o.thickness1", "h2o.thickness1", &error)) << error;
    // The tied name disappears from the list, and d2o.thickness1 is left as the one handle for
    // both waves.
    EXPECT_EQ(problem.indexOf("h2o.thickness1"), -1);
    ASSERT_TRUE(problem.setValue("d2o.thickness1", 77, &error));
    const std::vector<double> values = problem.values();
    for (size_t m = 0; m < 2; ++m) {
        std::vector<double> coefficients = problem.measurements()[m].coefficients;
        tessan::fit::HostSide side;
        // apply writes the parameter values over a copy of the measurement's own coefficients.
        // Entry 6 is thickness1 in this layout, so both copies must show 77 although only the d2o
        // name was set.
        problem.apply(values.data(), m, coefficients.data(), &side);
        EXPECT_EQ(coefficients[6], 77.0) << m;
    }
}

// changeData alters the measurement before it is added, and setUp works on the problem afterwards;
// a null one skips its step. A case without setUp must therefore be refused by addMeasurement
// itself, while a setUp that returns true leaves the refusal to validate.
struct Refusal {
    const char* label;
    std::function<void(tessan::fit::Measurement&)> changeData;
    std::function<bool(tessan::fit::Problem&, std::string*)> setUp;  // false: refused here
    const char* message;  // a part of the message
};

// The start of 120 lies inside 50:200, so this step is accepted and a case that uses it fails for
// what it adds next.
bool varyThickness(tessan::fit::Problem& p, std::string* e) {
    return p.vary("thickness1", 50, 200, e);
}

// The parameter as test lists and failures show it: its label, not its bytes.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.label; }

// Several messages carry numbers from smallMeasurement: its thickness of 120 lies outside 10:100,
// its largest Q of 0.08 lies below a qMin of 0.5, and its 10 coefficients plus the pushed one make
// the 11 that fit no layout.
const Refusal kRefusals[] = {
    {"unknownName", nullptr,
     [](auto& p, auto* e) { return p.vary("thickness7", 0, 1, e); },
     "unknown parameter 'thickness7'; the parameters are scale, sldFronting"},
    {"layerCount", nullptr, [](auto& p, auto* e) { return p.vary("layerCount", 0, 3, e); },
     "layerCount is the number of layers, which is never fitted"},
    {"nothingVaried", nullptr, [](auto&, auto*) { return true; }, "nothing is varied"},
    {"boundsNotFinite", nullptr,
     [](auto& p, auto* e) { return p.vary("thickness1", 0, INFINITY, e); },
     "thickness1: bounds must be finite"},
    {"boundsNan", nullptr, [](auto& p, auto* e) { return p.vary("thickness1", NAN, 9, e); },
     "thickness1: bounds must be finite"},
    {"lowerNotBelowUpper", nullptr,
     [](auto& p, auto* e) { return p.vary("thickness1", 200, 200, e); },
     "the lower bound 200 must be below the upper bound 200"},
    {"startOutsideBounds", nullptr,
     [](auto& p, auto* e) { return p.vary("thickness1", 10, 100, e); },
     "thickness1: the start 120 lies outside its bounds 10:100"},
    {"asManyVariedAsPoints", nullptr,
     [](auto& p, auto* e) {
         // Four varied parameters meet four points. Equality is already refused, as 4 - 4 leaves
         // no degree of freedom.
         return varyThickness(p, e) && p.vary("scale", 0, 2, e) && p.vary("sld1", 0, 9, e) &&
                p.vary("roughness1", 0, 9, e);
     },
     "4 varied parameters need more than 4 points"},
    {"dQWithoutStart", nullptr,
     [](auto& p, auto* e) { return varyThickness(p, e) && p.vary("dQ", 0, 0.01, e); },
     "dQ is varied but has no start; give it a value (--dq)"},
    {"dQAndDQPercent", nullptr,
     [](auto& p, auto* e) {
         return varyThickness(p, e) && p.setValue("dQ", 0.001, e) && p.setValue("dQPercent", 5, e);
     },
     "dQ and dQPercent are two ways to give one resolution"},
    {"negativeDQHeld", nullptr,
     [](auto& p, auto* e) { return varyThickness(p, e) && p.setValue("dQ", -0.001, e); },
     "dQ must be a finite width of 0 or more, not -0.001"},
    {"dQPercentBoundBelowZero", nullptr,
     [](auto& p, auto* e) {
         // The value comes first because a varied width without a start is refused for that
         // reason, as dQWithoutStart shows for dQ. The start 2 lies inside -1:5, which leaves the
         // negative lower bound as the only fault.
         return varyThickness(p, e) && p.setValue("dQPercent", 2, e) && p.vary("dQPercent", -1, 5, e);
     },
     "dQPercent's lower bound must be a finite width of 0 or more, not -1"},
    {"noDR", [](auto& m) { m.dr.clear(); }, nullptr, "film.dat has no dR column"},
    {"negativeDR", [](auto& m) { m.dr[2] = -1; }, nullptr, "film.dat:5: dR must be positive"},
    {"nonFiniteR", [](auto& m) { m.r[1] = NAN; }, nullptr, "film.dat:4: Q and R must be finite"},
    {"emptyWindow", [](auto& m) { m.qMin = 0.5; }, nullptr, "no point lies inside the Q window"},
    {"layoutMismatch", [](auto& m) { m.coefficients.push_back(1); }, nullptr,
     "the model has 11 coefficients, which do not fit TessanAll's real SLD layout"},
};

class FitProblemRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(FitProblemRefuses, WithAClearMessage) {
    const Refusal& r = GetParam();
    tessan::fit::Measurement m = smallMeasurement();
    if (r.changeData) r.changeData(m);
    tessan::fit::Problem problem;
    std::string error;
    bool accepted = problem.addMeasurement(m, &error);
    // The short circuits stop at the first refusal, so validate does not run after a failed setUp
    // and the error tested below is that of the step that refused.
    if (accepted && r.setUp) accepted = r.setUp(problem, &error) && problem.validate(&error);
    EXPECT_FALSE(accepted);
    EXPECT_NE(error.find(r.message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Table, FitProblemRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(FitProblem, StartWhereTheModelIsNotFiniteIsRefusedWithTheValues) {
    fit_fixture::Loaded& l = fit_fixture::loaded();
    tessan::fit::Measurement m = smallMeasurement();
    // sld1 is held, not varied, and its NaN gets through both addMeasurement and validate. It
    // shows only once the curve is computed.
    m.coefficients[7] = NAN;  // sld1
    tessan::fit::Problem problem;
    std::string error;
    ASSERT_TRUE(problem.addMeasurement(m, &error));
    ASSERT_TRUE(problem.vary("thickness1", 50, 200, &error));
    ASSERT_TRUE(problem.validate(&error)) << error;
    tessan::fit::Evaluator evaluator(*l.plugin, problem, 1);
    // Starting from -1 makes the later check for 0 prove that checkStart wrote the code. The 0
    // says the plug-in call itself succeeded and only its result was unusable.
    int code = -1;
    EXPECT_FALSE(tessan::fit::checkStart(evaluator, &error, &code));
    EXPECT_EQ(code, 0);
    EXPECT_NE(error.find("not finite at the start"), std::string::npos) << error;
    // The message has to list the held sld1 beside the varied thickness1, since the held one is
    // the cause here.
    EXPECT_NE(error.find("thickness1 = 120, sld1 = nan"), std::string::npos) << error;
}

}  // namespace

namespace {

// A wave computed from named parameters of the model's own: the one-layer film with its
// thickness `t` and a roughness `r` derived from it (r = t / 40).
class ThicknessModel : public tessan::fit::CoefficientModel {
public:
    ThicknessModel() {
        // film.t brings its own range of 100 to 140 and is varied from the outset. The start of
        // film.r, 3.0, is 120 / 40, in step with the rule in compute and resolve.
        parameters_ = {{"film.t", "Å", 120.0, true, 100.0, 140.0, false},
                       {"film.r", "Å", 3.0, false, 0.0, 0.0, true}};
    }
    const std::vector<tessan::fit::ModelParameter>& parameters() const override { return parameters_; }
    // Fills the whole wave from the film, then overwrites thickness (6) and roughness (9), so c
    // must have room for every film coefficient. The roughness comes from values[0], not
    // values[1], so an outdated film.r cannot reach the wave.
    void compute(const double* values, double* c) const override {
        const std::vector<double> film = fit_fixture::oneLayerFilm();
        std::copy(film.begin(), film.end(), c);
        c[6] = values[0];
        c[9] = values[0] / 40.0;
    }
    // Brings the derived entry into line with film.t in the value list itself; compute leaves that
    // list untouched.
    void resolve(double* values) const override { values[1] = values[0] / 40.0; }

private:
    std::vector<tessan::fit::ModelParameter> parameters_;
};

TEST(FitProblem, AModelsNamedParametersTakeThePlaceOfTheLayoutsEntries) {
    tessan::fit::Problem problem;
    std::string error;
    tessan::fit::Measurement m = smallMeasurement();
    m.label = "a";
    m.coefficientModel = std::make_shared<ThicknessModel>();
    ASSERT_TRUE(problem.addMeasurement(m, &error)) << error;
    std::vector<std::string> names;
    for (const auto& p : problem.parameters()) names.push_back(p.name);
    // The layout's names, such as scale and sld1, are gone, while the three host-side parameters
    // remain beside the model's two.
    EXPECT_EQ(names, (std::vector<std::string>{"a.film.t", "a.film.r", "a.qOffset", "a.dQ", "a.dQPercent"}));
    EXPECT_TRUE(problem.parameters()[0].varied);  // the model's own range
    EXPECT_FALSE(problem.vary("a.film.r", 1, 5, &error));
    EXPECT_NE(error.find("cannot vary"), std::string::npos) << error;
    // A dotted model name loses only the label when shared.
    ASSERT_TRUE(problem.share("film.t", &error)) << error;
    EXPECT_GE(problem.indexOf("film.t"), 0);

    std::vector<double> values = problem.values();
    // Only film.t changes, to 80, and film.r is left as it was. The wave must still get a
    // roughness of 80 / 40 = 2, and the list shows that 2 only after resolveDerived.
    values[static_cast<size_t>(problem.indexOf("film.t"))] = 80.0;
    std::vector<double> wave(m.coefficients.size());
    tessan::fit::HostSide side;
    problem.apply(values.data(), 0, wave.data(), &side);
    EXPECT_EQ(wave[6], 80.0);
    EXPECT_EQ(wave[9], 2.0);
    // Reports show the derived value of the point.
    problem.resolveDerived(&values);
    EXPECT_EQ(values[static_cast<size_t>(problem.indexOf("a.film.r"))], 2.0);
}

}  // namespace
