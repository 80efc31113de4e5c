// POST /api/files lists a folder under the root, /api/load reads a text file there (a
// sample, a saved session), /api/save writes one through the command line's safe output
// rules, and /api/figure draws the data, curve, residuals and profile as `fit --plot`
// does, as SVG or PNG, saved under the root or returned.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sample/profile/sld_profile.h"
#include "cli/output/output_files.h"
#include "cli/plots/figure_renderer.h"
#include "cli/plots/fit_plot.h"
#include "sample/language/description_reader.h"
#include "server/api/endpoint_context.h"
#include "server/api/sample_table.h"

namespace tessan::server {

using nlohmann::json;

namespace {

// The file `body[key]` names under the root; refuses the request otherwise.
bool requestedPath(const EndpointContext& context, const json& body, httplib::Response& response,
                   std::string* path) {
    // On false the response is already filled, so callers just return. A missing or non-text path
    // answers 400, a path the root refuses 403. The file itself may not exist yet, which saving a
    // new one relies on.
    std::string error;
    if (!body.contains("path") || !body["path"].is_string()) {
        refuse(response, "name the file: {\"path\": FILE}");
        return false;
    }
    if (!context.root.resolve(body["path"].get<std::string>(), path, &error)) {
        refuse(response, error, 403);
        return false;
    }
    return true;
}

// Writes `contents` to `path` (`shown` in messages) as every command writes its outputs.
bool save(const std::string& shown, const std::string& path, const std::string& contents,
          httplib::Response& response) {
    // Both names are needed: the answer gives back the one the page used, the write goes to the
    // resolved one. writeOutputFiles runs only after checkOutputPlaces has agreed.
    cli::RunFiles files;
    files.output(shown, path);
    std::string error;
    if (!cli::checkOutputPlaces(files, &error) || !cli::writeOutputFiles({{path, contents}}, &error)) {
        refuse(response, error);
        return false;
    }
    answer(response, {{"saved", shown}});
    return true;
}

void handleFiles(EndpointContext& context, const httplib::Request& request, httplib::Response& response) {
    json body;
    if (!parseBody(request, response, &body)) return;
    std::vector<RootFolder::Entry> entries;
    std::string error;
    // Without a folder key the empty name lists the root itself.
    if (!context.root.list(body.value("folder", std::string()), &entries, &error))
        return refuse(response, error, 403);
    json list = json::array();
    for (const RootFolder::Entry& e : entries)
        list.push_back({{"name", e.name}, {"folder", e.folder}, {"bytes", e.bytes}});
    answer(response, {{"entries", list}});
}

void handleLoad(EndpointContext& context, const httplib::Request& request, httplib::Response& response) {
    json body;
    std::string path;
    // The order matters: requestedPath reads the body that parseBody filled, and whichever fails
    // has already answered.
    if (!parseBody(request, response, &body) || !requestedPath(context, body, response, &path)) return;
    std::error_code failure;
    // requestedPath lets through names that do not exist yet; here a missing file or a folder is
    // refused.
    if (!std::filesystem::is_regular_file(path, failure))
        return refuse(response, body["path"].get<std::string>() + ": no such file");
    // Checked before reading, so a file found too large is not loaded into memory; one of exactly
    // the limit still passes. If the size cannot be had, file_size returns the largest uintmax_t
    // and the file is refused here too.
    if (std::filesystem::file_size(path, failure) > sample::kMaxSampleTextBytes)
        return refuse(response, body["path"].get<std::string>() + ": files over 16 MiB are not opened here");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return refuse(response, body["path"].get<std::string>() + ": cannot be read");
    answer(response, {{"path", body["path"]}, {"text", text}});
}

void handleSave(EndpointContext& context, const httplib::Request& request, httplib::Response& response) {
    json body;
    std::string path;
    if (!parseBody(request, response, &body) || !requestedPath(context, body, response, &path)) return;
    // Empty text passes; only a missing or non-text value is refused.
    if (!body.contains("text") || !body["text"].is_string()) return refuse(response, "give the text to save: {\"text\": ...}");
    save(body["path"].get<std::string>(), path, body["text"].get<std::string>(), response);
}

void handleFigure(EndpointContext& context, const httplib::Request& request, httplib::Response& response) {
    json body;
    if (!parseBody(request, response, &body)) return;
    const std::string format = body.value("format", std::string("svg"));
    if (format != "svg" && format != "png") return refuse(response, "format must be svg or png");
    std::string text, error;
    cli::ProbeOptions probe;
    sample::CompiledSample compiled;
    DataSource data;
    json curve;
    bool busy = false;
    // Each step needs what an earlier one filled: compileSample takes the text and probe, curve
    // the compiled sample and the data. The chain stops at the first failure, so error holds that
    // step's message. busy starts false and only curve is given it, so bad input found earlier
    // answers 400 and never 409.
    if (!sampleTextOf(body.value("sample", json()), &text, &error) ||
        !readProbe(body.value("probe", json()), &probe, &error) || !compileSample(text, probe, &compiled, &error) ||
        !readDataSource(body.value("data", json()), context.root, &data, &error) ||
        !context.curves.curve(compiled, &data, &curve, &busy, &error))
        return refuse(response, error, busy ? 409 : 400);
    cli::FitPlotInput plot;
    plot.title = compiled.function() + " model of " + data.name;
    plot.q = data.data.q;
    plot.r = data.data.r;
    plot.dr = data.data.dr;
    // Data without dr has an empty list, and the plot is then marked unweighted.
    plot.weighted = !data.data.dr.empty();
    plot.model = curve["r"].get<std::vector<double>>();
    std::vector<cli::GlobalSetting> globals(compiled.globals().begin(), compiled.globals().end());
    // The profile comes from the compiled sample alone, its globals copied into the type
    // blockFromGlobals is given; the measured points play no part in it.
    plot.profile = cli::sldProfile(compiled.coefficients(), compiled.layout(),
                                   cli::blockFromGlobals(globals, compiled.blockLayers()));
    std::string picture;
    if (!cli::renderFigure(cli::fitFigure(plot), format == "svg" ? cli::PlotFormat::Svg : cli::PlotFormat::Png,
                           &picture, &error))
        return refuse(response, error);
    // With a path the answer is JSON naming the saved file, without one it is the picture itself.
    // save fills the response on success and failure alike, so its result is not needed here.
    if (body.contains("path")) {
        std::string path;
        if (!requestedPath(context, body, response, &path)) return;
        save(body["path"].get<std::string>(), path, picture, response);
        return;
    }
    response.set_content(picture, format == "svg" ? kSvgType : "image/png");
}

}  // namespace

// The handlers keep a reference to context, so it must outlive the server. cpp-httplib runs
// handlers on several threads, so what they share through context has to bear concurrent calls.
void addFileEndpoints(httplib::Server& server, EndpointContext& context) {
    server.Post("/api/files", [&context](const httplib::Request& q, httplib::Response& r) { handleFiles(context, q, r); });
    server.Post("/api/load", [&context](const httplib::Request& q, httplib::Response& r) { handleLoad(context, q, r); });
    server.Post("/api/save", [&context](const httplib::Request& q, httplib::Response& r) { handleSave(context, q, r); });
    server.Post("/api/figure", [&context](const httplib::Request& q, httplib::Response& r) { handleFigure(context, q, r); });
}

}  // namespace tessan::server
