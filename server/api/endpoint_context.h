// What the endpoints share: the folder they may touch, the plug-in for curves, the one
// fit, the private folder a fit's inputs and outputs go through; and the JSON helpers
// every endpoint answers with.
#ifndef TESSAN_SERVER_API_ENDPOINT_CONTEXT_H
#define TESSAN_SERVER_API_ENDPOINT_CONTEXT_H

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "server/access/root_folder.h"
#include "server/api/fit_job.h"
#include "server/api/model_curve.h"

namespace tessan::server {

struct EndpointContext {
    RootFolder root;
    ModelCurves curves;
    FitJob fit{curves};
    std::string privateFolder;  // made for this server, removed when it ends
    std::string pluginPath;     // --plugin, for the fits too
};

// The media types of the answers. cpp-httplib compresses an answer whose type is exactly
// application/json (or text/..., image/svg+xml, application/javascript) for a browser
// that accepts it, with Brotli at its slowest setting: 60 ms for one curve, which on
// loopback saves nothing. These types, with their charset, are sent as they are.
inline constexpr char kJsonType[] = "application/json; charset=utf-8";
inline constexpr char kScriptType[] = "application/javascript; charset=utf-8";
inline constexpr char kSvgType[] = "image/svg+xml; charset=utf-8";

// The body as JSON; on failure answers 400 {"error": "the request is not JSON: ..."}.
bool parseBody(const httplib::Request& request, httplib::Response& response, nlohmann::json* body);
void answer(httplib::Response& response, const nlohmann::json& body, int status = 200);
void refuse(httplib::Response& response, const std::string& why, int status = 400);

// Registers each area's endpoints.
void addModelEndpoints(httplib::Server& server, EndpointContext& context);
void addFitEndpoints(httplib::Server& server, EndpointContext& context);
void addFileEndpoints(httplib::Server& server, EndpointContext& context);

}  // namespace tessan::server

#endif
