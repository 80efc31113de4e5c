// A resolved sample compiled to one call of the plug-in: the function (TessanAll for real
// media, Tessan_imagAll when any medium absorbs, Tessan_bmagAll when any is magnetic), the
// coefficient wave in that function's layout, and the globals of the repeated block
// (Vmullayers, Vappendlayer, Vmulrep) when the stack has one. New parameter values give a
// new wave through compute(), the step a fit takes at every evaluation: the expressions,
// then a few multiplications per entry.
#ifndef TESSAN_SAMPLE_COMPILE_COMPILED_SAMPLE_H
#define TESSAN_SAMPLE_COMPILE_COMPILED_SAMPLE_H

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fit/problem/coefficient_model.h"
#include "kernels/model/coefficient_layouts.h"
#include "sample/compile/parameter_expressions.h"
#include "sample/compile/resolved_stack.h"

namespace tessan::sample {

class CompiledSample : public fit::CoefficientModel {
public:
    // Compiles `stack` (its expressions included); false with the message.
    bool compile(ResolvedStack stack, std::string* error);

    const ResolvedStack& stack() const { return stack_; }
    const std::string& function() const { return function_; }
    CoefficientLayout layout() const { return layout_; }
    // The wave at the start values, and the globals it needs.
    const std::vector<double>& coefficients() const { return coefficients_; }
    const std::vector<std::pair<std::string, double>>& globals() const { return globals_; }
    int64_t layers() const { return layers_; }
    int64_t blockLayers() const { return static_cast<int64_t>(stack_.blockLayers); }

    const std::vector<fit::ModelParameter>& parameters() const override { return parameters_; }
    // The host's parameters (qOffset, dQ as FWHM, dQPercent as FWHM) a saved sample keeps.
    std::optional<double> hostValue(const std::string& name) const;
    void compute(const double* values, double* coefficients) const override;
    void resolve(double* values) const override { expressions_.evaluate(values); }
    // Every parameter's value, the expressions computed from `values`.
    std::vector<double> resolvedValues(const double* values) const;

    // The sample in its own language with these values (one per parameter; the
    // expressions stay expressions), the sigmas (NaN: none) as errors, and the host's
    // values given (name, value; dQ and dQPercent as FWHM).
    struct Fitted {
        double value = 0.0;
        bool varied = false;
        double lower = 0.0, upper = 0.0;
        double sigma = 0.0;
    };
    std::string write(const std::vector<Fitted>& fitted,
                      const std::vector<std::pair<std::string, double>>& host) const;

private:
    ResolvedStack stack_;
    ParameterExpressions expressions_;
    std::vector<fit::ModelParameter> parameters_;
    std::string function_;
    CoefficientLayout layout_ = CoefficientLayout::Real;
    std::vector<double> coefficients_;
    std::vector<std::pair<std::string, double>> globals_;
    int64_t layers_ = 0;
    // The ordinary layers' media (indices into stack_.media), then the block's.
    std::vector<size_t> layerMedia_, blockMedia_;
};

// Description text -> compiled sample in one step, as every front end does it.
bool compileSampleFile(const std::string& path, ProbeSettings settings, CompiledSample* sample,
                       std::string* error);
// The same for text in memory, `source` naming it in messages (an .ort name reads the
// text as an ORSO file's header).
bool compileSampleText(const std::string& text, const std::string& source, ProbeSettings settings,
                       CompiledSample* sample, std::string* error);

}  // namespace tessan::sample

#endif
