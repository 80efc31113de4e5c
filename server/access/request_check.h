// The one check every request passes before any endpoint runs: a Host header naming this
// server (a page of another site that rebinds its name to 127.0.0.1 sends its own name),
// and the access token, typed in the address on the first load (the answer sets it as an
// HttpOnly, SameSite=Strict cookie) and carried by the cookie after that. A request that
// changes anything (POST) must carry the cookie: a page of another site can make the
// browser send a POST, but never with a SameSite=Strict cookie. When a browser names
// the page that sent a POST (Origin), it must be this server's.
#ifndef TESSAN_SERVER_ACCESS_REQUEST_CHECK_H
#define TESSAN_SERVER_ACCESS_REQUEST_CHECK_H

#include <string>

namespace tessan::server {

inline constexpr char kTokenCookie[] = "tessan_token";

struct RequestFacts {
    std::string method;       // "GET", "POST", ...
    std::string host;         // the Host header, as sent
    std::string origin;       // the Origin header; empty when none was sent
    std::string cookieToken;  // the token cookie's value; empty when none
    std::string queryToken;   // ?token=; empty when none
};

struct Verdict {
    int status = 200;       // 200: go on; 403 otherwise
    std::string message;    // why not
    bool setCookie = false;  // the token came in the address: answer with the cookie
};

Verdict checkRequest(const RequestFacts& request, int port, const std::string& token);

// The token cookie's value in a Cookie header ("a=1; tessan_token=…"), or empty.
std::string tokenFromCookies(const std::string& cookieHeader);

// The Set-Cookie header's value that hands the token to the page.
std::string tokenCookie(const std::string& token);

}  // namespace tessan::server

#endif
