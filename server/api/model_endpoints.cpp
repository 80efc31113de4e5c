// POST /api/data and /api/model: a measurement read as `reflect --data` reads it, and a
// sample (text, or the table) turned into its text, its table, its parameters and its
// curve in one model call.
#include <sstream>

#include "sample/language/description_reader.h"
#include "server/api/endpoint_context.h"
#include "server/api/sample_table.h"

namespace tessan::server {

using nlohmann::json;

namespace {

// Builds the reply in stages: text, table, parameters, curve. Once the text is known, a later
// failure adds its message to the reply and sends what was gathered so far, so a bad probe still
// returns the text and table.
void handleModel(EndpointContext& context, const httplib::Request& request, httplib::Response& response) {
    json body;
    if (!parseBody(request, response, &body)) return;
    std::string text, error;
    if (!sampleTextOf(body.value("sample", json()), &text, &error)) return refuse(response, error);
    json reply = {{"text", text}, {"warnings", json::array()}};
    sample::Description description;
    sample::HeaderFacts facts;
    // The text is read back even when the request held a table, so the table in the reply shows
    // what the text says, including names changed to keep them unique.
    if (!sample::readDescriptionText(text, "sample", &description, &facts, &error)) {
        reply["error"] = error;
        return answer(response, reply, 400);
    }
    json table;
    std::string why;
    // A sample that has no table is no error here; the reason goes into tableWhy and the curve is
    // still computed.
    if (tableOfDescription(description, &table, &why)) reply["table"] = table;
    else reply["tableWhy"] = why;
    cli::ProbeOptions probe;
    sample::CompiledSample compiled;
    if (!readProbe(body.value("probe", json()), &probe, &error) ||
        !compileSample(text, probe, &compiled, &error)) {
        reply["error"] = error;
        return answer(response, reply, 400);
    }
    for (const std::string& warning : compiled.stack().warnings) reply["warnings"].push_back(warning);
    reply["parameters"] = parametersJson(compiled);
    DataSource data;
    // An explicit null counts as no data, and the curve then uses the default Q grid.
    const bool hasData = body.contains("data") && !body["data"].is_null();
    if (hasData && !readDataSource(body["data"], context.root, &data, &error)) {
        reply["error"] = error;
        return answer(response, reply, 400);
    }
    json curve;
    bool busy = false;
    // Status 409 tells a curve refused because of a running fit from a sample or model error,
    // which gives 400.
    if (!context.curves.curve(compiled, hasData ? &data : nullptr, &curve, &busy, &error)) {
        reply["error"] = error;
        return answer(response, reply, busy ? 409 : 400);
    }
    reply["curve"] = curve;
    answer(response, reply);
}

void handleData(EndpointContext& context, const httplib::Request& request, httplib::Response& response) {
    json body;
    if (!parseBody(request, response, &body)) return;
    DataSource data;
    std::string error;
    if (!readDataSource(body.value("data", json()), context.root, &data, &error)) return refuse(response, error);
    json reply = dataJson(data);
    reply["warnings"] = data.warnings;
    answer(response, reply);
}

}  // namespace

void addModelEndpoints(httplib::Server& server, EndpointContext& context) {
    // The handlers keep a reference to the context, so it must live as long as the server can call
    // them.
    server.Post("/api/model", [&context](const httplib::Request& q, httplib::Response& r) { handleModel(context, q, r); });
    server.Post("/api/data", [&context](const httplib::Request& q, httplib::Response& r) { handleData(context, q, r); });
}

}  // namespace tessan::server
