// POST /api/fit starts `tessan-host fit` on the page's sample and data, POST
// /api/fit/stop asks it to stop, GET /api/fit gives its state and GET /api/fit/events
// streams every change of it as server-sent events until the fit ends.
#include <filesystem>
#include <fstream>

#include "server/api/endpoint_context.h"
#include "server/api/sample_table.h"

namespace tessan::server {

using nlohmann::json;

namespace {

bool writePrivate(const std::string& path, const std::string& text, std::string* error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        *error = std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": cannot write " + path;
        return false;
    }
    return true;
}

// A value of the page's options as the command line would have it typed.
std::string typed(const json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// The command line of the fit the request asks for, its files in the private folder.
bool fitArguments(EndpointContext& context, const json& body, std::vector<std::string>* args,
                  FitFiles* files, std::string* error) {
    std::string text;
    if (!sampleTextOf(body.value("sample", json()), &text, error)) return false;
    const std::string folder = context.privateFolder;
    const std::string samplePath = folder + "/sample.yaml";
    if (!writePrivate(samplePath, text, error)) return false;
    const json data = body.value("data", json());
    std::string dataPath;
    if (data.is_object() && data.contains("path") && data["path"].is_string()) {
        if (!context.root.resolve(data["path"].get<std::string>(), &dataPath, error)) return false;
    } else if (data.is_object() && data.contains("text") && data["text"].is_string()) {
        // A dropped file keeps its name, whose extension says how `fit` reads it.
        std::string name = std::filesystem::path(data.value("name", std::string("dropped.dat"))).filename().string();
        if (name.empty() || name == "." || name == "..") name = "dropped.dat";
        std::filesystem::create_directories(folder + "/data");
        dataPath = folder + "/data/" + name;
        if (!writePrivate(dataPath, data["text"].get<std::string>(), error)) return false;
    } else {
        *error = "a fit needs data: {\"path\": FILE} or {\"name\": NAME, \"text\": CONTENTS}";
        return false;
    }
    // The private folder's data folder first: a dropped file is shown by its own name.
    files->shownRelative = {folder + "/data/", folder + "/", context.root.path() + "/"};
    const json methodValue = body.value("method", json("lm"));
    if (!methodValue.is_string()) {
        *error = "method must be a text: lm, de, global or mcmc";
        return false;
    }
    const std::string method = methodValue.get<std::string>();
    *args = {"--sample", samplePath, "--data", dataPath, "--method", method};
    if (!context.pluginPath.empty()) args->insert(args->end(), {"--plugin", context.pluginPath});
    files->report = folder + "/report.json";
    args->insert(args->end(), {"--report", files->report});
    if (method == "mcmc") {
        files->corner = folder + "/corner.svg";
        files->profileBand = folder + "/profile-band.csv";
        args->insert(args->end(), {"--corner", files->corner, "--profile-band", files->profileBand});
    } else {
        files->fittedSample = folder + "/fitted.yaml";
        args->insert(args->end(), {"--save-sample", files->fittedSample});
    }
    const json probe = body.value("probe", json::object());
    if (probe.is_object()) {
        if (probe.contains("probe") && probe["probe"].is_string() && !probe["probe"].get<std::string>().empty())
            args->insert(args->end(), {"--probe", probe["probe"].get<std::string>()});
        for (const char* key : {"energy", "wavelength"})
            if (probe.contains(key) && !probe[key].is_null())
                args->insert(args->end(), {std::string("--") + key, typed(probe[key])});
        const json noAbsorption = probe.value("noAbsorption", json(false));
        if (!noAbsorption.is_boolean()) {
            *error = "noAbsorption must be true or false";
            return false;
        }
        if (noAbsorption.get<bool>()) args->push_back("--no-absorption");
    }
    // The method's options, in the command line's names and through its checks.
    static const std::pair<const char*, const char*> kOptions[] = {
        {"seed", "--seed"}, {"population", "--population"}, {"maxEvaluations", "--max-evaluations"},
        {"walkers", "--walkers"}, {"steps", "--steps"}, {"burn", "--burn"}, {"thin", "--thin"},
        {"threads", "--threads"}};
    const json options = body.value("options", json::object());
    if (!options.is_object()) {
        *error = "options must be an object";
        return false;
    }
    // A misspelt count would otherwise be dropped and the fit run on its default, where
    // the command line refuses an unknown option.
    for (const auto& [key, value] : options.items()) {
        bool known = false;
        for (const auto& option : kOptions) known = known || key == option.first;
        if (!known) {
            std::string keys;
            for (const auto& option : kOptions) keys += (keys.empty() ? "" : ", ") + std::string(option.first);
            *error = "unknown key '" + key + "' in options; the keys are " + keys;
            return false;
        }
    }
    for (const auto& [key, flag] : kOptions)
        if (options.contains(key) && !options[key].is_null()) args->insert(args->end(), {flag, typed(options[key])});
    return true;
}

std::string event(const json& state) {
    return "event: state\ndata: " + state.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n";
}

}  // namespace

void addFitEndpoints(httplib::Server& server, EndpointContext& context) {
    server.Post("/api/fit", [&context](const httplib::Request& request, httplib::Response& response) {
        json body;
        if (!parseBody(request, response, &body)) return;
        std::vector<std::string> args;
        FitFiles files;
        std::string error;
        if (context.fit.state()["running"].get<bool>())
            return refuse(response, "a fit is running; stop it or wait for its result", 409);
        if (!fitArguments(context, body, &args, &files, &error)) return refuse(response, error);
        if (!context.fit.start(args, files, &error)) return refuse(response, error, 409);
        answer(response, {{"started", true}}, 202);
    });
    server.Post("/api/fit/stop", [&context](const httplib::Request&, httplib::Response& response) {
        context.fit.stop();
        answer(response, {{"stopping", context.fit.state()["running"]}});
    });
    server.Get("/api/fit", [&context](const httplib::Request&, httplib::Response& response) {
        answer(response, context.fit.state());
    });
    server.Get("/api/fit/events", [&context](const httplib::Request&, httplib::Response& response) {
        response.set_header("Cache-Control", "no-store");
        auto seen = std::make_shared<uint64_t>(~uint64_t{0});
        response.set_chunked_content_provider(
            "text/event-stream", [&context, seen](size_t, httplib::DataSink& sink) {
                const uint64_t now = context.fit.waitNewer(*seen, std::chrono::milliseconds(500));
                if (!sink.is_writable()) return false;
                if (now == *seen) {
                    // A comment line keeps the connection known to be alive.
                    const std::string beat = ": waiting\n\n";
                    return sink.write(beat.data(), beat.size());
                }
                *seen = now;
                const json state = context.fit.state();
                const std::string text = event(state);
                if (!sink.write(text.data(), text.size())) return false;
                if (!state["running"].get<bool>()) sink.done();
                return true;
            });
    });
}

}  // namespace tessan::server
