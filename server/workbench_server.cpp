/*
 * Serves the page and its JSON API on the loopback address, with one access check in front of
 * every route. open() does all the preparation: it fills the State, registers the handlers and
 * binds the port, so port() and address() have real values only after it succeeds. run() then
 * serves on the socket already bound and blocks until stop() is called from another thread. The
 * handlers keep references into the State, which therefore sits on the heap at one address for as
 * long as the server exists.
 */
#include "server/workbench_server.h"

#include <stdlib.h>

#include <filesystem>

#include "server/access/access_token.h"
#include "server/access/request_check.h"
#include "server/api/endpoint_context.h"
#include "server/page/page_files.h"

namespace tessan::server {

namespace {

// What the page may do in the browser: its own scripts and styles only, no framing by
// another site, nothing guessed from contents.
void pageHeaders(httplib::Response& response) {
    // script-src is not given, so scripts fall back to 'self' and inline ones do not run, while
    // inline styles do. Images may also come from data: and blob: addresses the page builds
    // itself.
    response.set_header("Content-Security-Policy",
                        "default-src 'self'; img-src 'self' data: blob:; style-src 'self' 'unsafe-inline'; "
                        "frame-ancestors 'none'");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Cache-Control", "no-store");
}

}  // namespace

// Removed with everything in it when the server ends, after the fit that wrote there.
struct PrivateFolder {
    std::string path;
    ~PrivateFolder() {
        // The error_code overload does not throw when a file cannot be removed, which matters
        // inside a destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

struct WorkbenchServer::State {
    PrivateFolder folder;  // first, so that it goes last
    httplib::Server http;
    EndpointContext context;
    ServerSettings settings;
    std::string token;
    int port = 0;
};

WorkbenchServer::WorkbenchServer() : state_(std::make_unique<State>()) {}
// Defined here because deleting the State through its unique_ptr needs the complete type, which
// the header only declares.
WorkbenchServer::~WorkbenchServer() = default;

bool WorkbenchServer::open(const ServerSettings& settings, std::string* error) {
    State& s = *state_;
    s.settings = settings;
    if (!s.context.root.open(settings.root, error)) return false;
    if (!makeAccessToken(&s.token, error)) return false;
    if (!s.context.curves.load(settings.pluginPath, error)) return false;
    std::string folder = (std::filesystem::temp_directory_path() / "tessan-workbench-XXXXXX").string();
    // mkdtemp replaces the X's in place and creates the folder for this user alone, so afterwards
    // `folder` holds the real name.
    if (mkdtemp(folder.data()) == nullptr) {
        *error = std::string(__FILE__) + ":" + std::to_string(__LINE__) + ": cannot make a private folder in " +
                 std::filesystem::temp_directory_path().string();
        return false;
    }
    // Set only once the folder exists: after an earlier failure the path stays empty and the
    // destructor removes nothing.
    s.folder.path = folder;
    s.context.pluginPath = settings.pluginPath;
    s.context.privateFolder = folder;

    // 16u << 20 is 16,777,216 bytes, or 16 MiB.
    s.http.set_payload_max_length(kMaxRequestBytes);
    // An answer's header and body go out at once: with Nagle's delay the body would wait
    // for the browser's delayed acknowledgement of the header, 40 ms and more an edit.
    s.http.set_tcp_nodelay(true);
    // Runs before any route is matched. Handled ends the request with the refusal already written;
    // Unhandled lets it go on to the endpoints. The port is read through `s` at each request, so
    // the handler sees the one bound further down.
    s.http.set_pre_routing_handler([&s](const httplib::Request& request, httplib::Response& response) {
        RequestFacts facts;
        facts.method = request.method;
        facts.host = request.get_header_value("Host");
        facts.origin = request.get_header_value("Origin");
        facts.cookieToken = tokenFromCookies(request.get_header_value("Cookie"));
        facts.queryToken = request.get_param_value("token");
        const Verdict verdict = checkRequest(facts, s.port, s.token);
        if (verdict.status != 200) {
            refuse(response, verdict.message, verdict.status);
            return httplib::Server::HandlerResponse::Handled;
        }
        if (verdict.setCookie) response.set_header("Set-Cookie", tokenCookie(s.token));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr failure) {
        std::string why = "unexpected failure";
        try {
            if (failure) std::rethrow_exception(failure);
        } catch (const std::bad_alloc&) {
            // bad_alloc derives from std::exception, so its clause has to come first to be
            // reached.
            why = "out of memory";
        } catch (const std::exception& e) {
            why = e.what();
        }
        refuse(response, why, 500);
    });
    addModelEndpoints(s.http, s.context);
    addFitEndpoints(s.http, s.context);
    addFileEndpoints(s.http, s.context);
    // Registered after the endpoints, because httplib tries the patterns of a method in order and
    // this one would also match their GET paths. It lets dots and slashes through; pageFile
    // decides whether the name belongs to the folder.
    s.http.Get(R"(/[A-Za-z0-9_./-]*)", [&s](const httplib::Request& request, httplib::Response& response) {
        std::string contents, type;
        if (!pageFile(s.settings.pageFolder, request.path, &contents, &type))
            return refuse(response, request.path + ": no such page", 404);
        pageHeaders(response);
        response.set_content(contents, type.c_str());
    });

    if (settings.port != 0) {
        if (!s.http.bind_to_port("127.0.0.1", settings.port)) {
            *error = "cannot listen on 127.0.0.1:" + std::to_string(settings.port) + " (in use?)";
            return false;
        }
        s.port = settings.port;
    } else {
        // Gives the port the system chose, or a negative number on failure.
        s.port = s.http.bind_to_any_port("127.0.0.1");
        if (s.port <= 0) {
            *error = "cannot listen on 127.0.0.1";
            return false;
        }
    }
    return true;
}

int WorkbenchServer::port() const { return state_->port; }

std::string WorkbenchServer::address() const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}

bool WorkbenchServer::run() { return state_->http.listen_after_bind(); }

void WorkbenchServer::stop() {
    // The fit is only asked to stop; http.stop() is what makes listen_after_bind() return in
    // run().
    state_->context.fit.stop();
    state_->http.stop();
}

}  // namespace tessan::server
