/*
 * Decides whether a request to the local server is let in, and reads and writes the cookie that
 * carries the token. The Host is tested first, then the cookie; only GET and HEAD may present the
 * token in the query instead.
 */
#include "server/access/request_check.h"

#include "server/access/access_token.h"

namespace tessan::server {

namespace {

Verdict refused(std::string why) { return {403, std::move(why), false}; }

}  // namespace

Verdict checkRequest(const RequestFacts& request, int port, const std::string& token) {
    const std::string suffix = ":" + std::to_string(port);
    // The port is part of the comparison, so a bare localhost is refused.
    if (request.host != "127.0.0.1" + suffix && request.host != "localhost" + suffix)
        return refused("this server answers only to the Host 127.0.0.1" + suffix + " or localhost" +
                       suffix + ", not '" + request.host + "'");
    const bool cookie = sameToken(request.cookieToken, token);
    if (request.method != "GET" && request.method != "HEAD") {
        // A token in the query does not help here.
        if (!cookie) return refused("a request that changes anything needs the access cookie; "
                                    "open the address the server printed");
        // A request without an Origin passes, having already shown the cookie.
        if (!request.origin.empty() && request.origin != "http://127.0.0.1" + suffix &&
            request.origin != "http://localhost" + suffix)
            return refused("requests from the page at '" + request.origin + "' are refused");
        return {};
    }
    if (cookie) return {};
    if (request.queryToken.empty())
        return refused("the access token is missing; open the address the server printed");
    if (!sameToken(request.queryToken, token)) return refused("the access token is wrong");
    return {200, "", true};
}

std::string tokenFromCookies(const std::string& cookieHeader) {
    const std::string key = std::string(kTokenCookie) + "=";
    size_t at = 0;
    while (at < cookieHeader.size()) {
        while (at < cookieHeader.size() && (cookieHeader[at] == ' ' || cookieHeader[at] == ';')) ++at;
        size_t end = cookieHeader.find(';', at);
        if (end == std::string::npos) end = cookieHeader.size();
        // The key includes its equals sign, so a cookie whose name merely starts alike is skipped.
        // The first match wins.
        if (cookieHeader.compare(at, key.size(), key) == 0)
            return cookieHeader.substr(at + key.size(), end - at - key.size());
        // Lands on the semicolon, which the next round skips.
        at = end;
    }
    return "";
}

// HttpOnly hides the cookie from page scripts, and SameSite=Strict keeps browsers from sending it
// with cross-site requests.
std::string tokenCookie(const std::string& token) {
    return std::string(kTokenCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
}

}  // namespace tessan::server
