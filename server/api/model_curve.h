// One edit of the page as one model call: the sample text compiled for the probe, its
// curve at the data's Q (smeared by the data's resolution column or the sample's dQ, as
// `fit` computes its fitted curve) or on reflect's default grid without data, the
// normalised residuals and the SLD depth profile.
#ifndef TESSAN_SERVER_API_MODEL_CURVE_H
#define TESSAN_SERVER_API_MODEL_CURVE_H

#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/commands/probe_options.h"
#include "sample/compile/compiled_sample.h"
#include "server/api/data_source.h"
#include "standin/standin_host.h"

namespace tessan::server {

// Reads the page's probe settings {probe, energy, wavelength, noAbsorption} as the
// command line's --probe, --energy, --wavelength and --no-absorption.
bool readProbe(const nlohmann::json& request, cli::ProbeOptions* probe, std::string* error);

// Text -> compiled sample with the command line's probe rules; false with the message.
bool compileSample(const std::string& text, const cli::ProbeOptions& probe,
                   sample::CompiledSample* compiled, std::string* error);

// The compiled sample's parameters as the page lists them.
nlohmann::json parametersJson(const sample::CompiledSample& compiled);

// The plug-in for the page's curves. A process holds a module once, so a fit (which
// loads it for itself, as the command does) takes it over: while it runs, curves are
// refused. [any thread; one call at a time]
class ModelCurves {
public:
    // Checks that the module loads, and keeps it.
    bool load(const std::string& pluginPath, std::string* error);
    // {q, r, profile: {z, sld}, residuals, chi2PerPoint, function}; `data` may be null.
    // False with the message, `*busy` set while a fit holds the module.
    bool curve(const sample::CompiledSample& compiled, const DataSource* data, nlohmann::json* out,
               bool* busy, std::string* error);
    // Lets a fit load the module: unloads it until fitEnded().
    void fitStarts();
    void fitEnded();

private:
    std::mutex mutex_;
    std::string pluginPath_;
    bool fitting_ = false;
    std::unique_ptr<standin::Host> host_;
    std::unique_ptr<standin::Plugin> plugin_;
};

}  // namespace tessan::server

#endif
