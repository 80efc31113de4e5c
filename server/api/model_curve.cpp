/*
 * Compiles sample text under the page's probe settings and computes its curve, its SLD profile
 * and, for data with errors, the normalised residuals. A request passes through readProbe and
 * compileSample, and the compiled sample then goes to ModelCurves::curve, which calls the plug-in
 * kept in memory. The plug-in, its host and the fitting flag share one mutex, so curves, loading
 * and the start of a fit take turns. After fitStarts, curve refuses until fitEnded; the next curve
 * then loads the plug-in again from the path that load stored.
 */
#include "server/api/model_curve.h"

#include <cmath>

#include "cli/commands/sample_input.h"
#include "formats/model_file.h"
#include "cli/model/plugin_location.h"
#include "cli/model/q_grid.h"
#include "sample/profile/sld_profile.h"
#include "fit/evaluation/model_call.h"
#include "fit/problem/fit_function.h"

namespace tessan::server {

using nlohmann::json;

bool readProbe(const json& request, cli::ProbeOptions* probe, std::string* error) {
    if (request.is_null()) return true;
    if (!request.is_object()) {
        *error = "probe must be {probe, energy, wavelength, noAbsorption}";
        return false;
    }
    probe->probe = request.value("probe", std::string());
    // A missing or null energy or wavelength leaves the field as the caller set it, while a
    // missing probe name above becomes empty text.
    for (const char* key : {"energy", "wavelength"}) {
        if (!request.contains(key) || request[key].is_null()) continue;
        if (!request[key].is_number()) {
            *error = std::string(key) + " must be a number";
            return false;
        }
        (std::string(key) == "energy" ? probe->energy : probe->wavelength) = request[key].get<double>();
    }
    probe->noAbsorption = request.value("noAbsorption", false);
    return true;
}

bool compileSample(const std::string& text, const cli::ProbeOptions& probe,
                   sample::CompiledSample* compiled, std::string* error) {
    sample::ProbeSettings settings;
    if (!cli::probeSettings(probe, &settings, error)) return false;
    return sample::compileSampleText(text, "sample", settings, compiled, error);
}

json parametersJson(const sample::CompiledSample& compiled) {
    json list = json::array();
    for (const fit::ModelParameter& p : compiled.parameters()) {
        json entry = {{"name", p.name}, {"value", p.value}, {"unit", p.unit},
                      {"varied", p.varied}, {"derived", p.derived}};
        if (p.varied) {
            entry["lower"] = p.lower;
            entry["upper"] = p.upper;
        }
        list.push_back(entry);
    }
    return list;
}

bool ModelCurves::load(const std::string& pluginPath, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    pluginPath_ = pluginPath;
    host_ = std::make_unique<standin::Host>();
    plugin_ = cli::loadPlugin(*host_, pluginPath, error);
    return plugin_ != nullptr;
}

void ModelCurves::fitStarts() {
    std::lock_guard<std::mutex> lock(mutex_);
    fitting_ = true;
    // The plug-in was loaded against *host_, so it has to go before the host does.
    plugin_.reset();
    host_.reset();
}

void ModelCurves::fitEnded() {
    std::lock_guard<std::mutex> lock(mutex_);
    fitting_ = false;
}

bool ModelCurves::curve(const sample::CompiledSample& compiled, const DataSource* data, json* out,
                        bool* busy, std::string* error) {
    *busy = false;
    std::string why;
    const fit::FitFunction* function = fit::findFitFunction(compiled.function(), &why);
    if (function == nullptr || compiled.function() == "Tessan_bmagAll") {
        *error = "the workbench shows one curve; a magnetic sample is fitted to a spin pair with "
                 "'tessan-host fit --problem'";
        return false;
    }
    const std::vector<double> q = data ? data->data.q : cli::qGrid(cli::QRange{});
    const std::vector<double> dq = data ? data->data.dq : std::vector<double>{};
    const fit::HostSide side = cli::mergedHostSide(cli::sampleHostSide(compiled), cli::ModelHostSide{});
    std::vector<double> model;
    int code = 0;
    {
        // The lock covers the whole use of the plug-in, including the message lookup for an error
        // code, because fitStarts may destroy plugin_ as soon as the mutex is free. The profile
        // and residuals below need only local data and run without it.
        std::lock_guard<std::mutex> lock(mutex_);
        if (fitting_) {
            *busy = true;
            *error = "a fit is running; the curve follows the sample again when it ends";
            return false;
        }
        // Empty after a fit has taken the module over, or after a failed load; a failure here
        // leaves it empty, so the next curve tries again.
        if (!plugin_) {
            host_ = std::make_unique<standin::Host>();
            plugin_ = cli::loadPlugin(*host_, pluginPath_, error);
            if (!plugin_) return false;
        }
        for (const auto& [name, value] : compiled.globals()) host_->setGlobal(name, value);
        code = fit::computeModel(*plugin_, *function, compiled.coefficients(), q, dq, side, &model);
        // The host outlives this call, so the sample's globals are taken out again before the code
        // is checked; otherwise a failed model would leave them for the next sample.
        for (const auto& [name, value] : compiled.globals()) host_->removeGlobal(name);
        if (code != 0) {
            *error = compiled.function() + ": code " + std::to_string(code) + ": " +
                     plugin_->declarations().messageFor(code);
            return false;
        }
    }
    std::vector<cli::GlobalSetting> globals(compiled.globals().begin(), compiled.globals().end());
    const cli::SldProfile profile =
        cli::sldProfile(compiled.coefficients(), compiled.layout(),
                        cli::blockFromGlobals(globals, compiled.blockLayers()));
    *out = {{"function", compiled.function()}, {"q", q}, {"r", model},
            {"profile", {{"z", profile.z}, {"sld", profile.sld}}}};
    if (data && !data->data.dr.empty()) {
        std::vector<double> residuals(q.size());
        double chi2 = 0.0;
        for (size_t i = 0; i < q.size(); ++i) {
            // With r 0.50, model 0.48 and dr 0.01 the residual is 2. The loop runs over q, so r,
            // dr and the model must be at least as long.
            residuals[i] = (data->data.r[i] - model[i]) / data->data.dr[i];
            // Residuals 2 and -1 add up to 5, which gives 2.5 per point: the divisor is the number
            // of points, with nothing taken off for varied parameters.
            chi2 += residuals[i] * residuals[i];
        }
        (*out)["residuals"] = residuals;
        (*out)["chi2PerPoint"] = q.empty() ? 0.0 : chi2 / static_cast<double>(q.size());
    }
    return true;
}

}  // namespace tessan::server
