/*
 * Frames the JSON exchange of the endpoints: parseBody gives a handler its request object, answer
 * writes status and body, and refuse is an answer holding only an error. When parseBody returns
 * false the response is already filled, so the caller just returns.
 */
#include "server/api/endpoint_context.h"

namespace tessan::server {

using nlohmann::json;

bool parseBody(const httplib::Request& request, httplib::Response& response, json* body) {
    try {
        *body = json::parse(request.body);
    } catch (const json::parse_error& failure) {
        refuse(response, std::string("the request is not JSON: ") + failure.what());
        return false;
    }
    // Handlers look up keys with value, which throws on an array or a number, so those stop here.
    if (!body->is_object()) {
        refuse(response, "the request must be a JSON object");
        return false;
    }
    return true;
}

void answer(httplib::Response& response, const json& body, int status) {
    response.status = status;
    // Non-finite numbers (a curve that overflows) become null rather than a failure.
    response.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

void refuse(httplib::Response& response, const std::string& why, int status) {
    answer(response, {{"error", why}}, status);
}

}  // namespace tessan::server
