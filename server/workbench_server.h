// The workbench's HTTP server: the page's files and a JSON API over the same library
// code as `tessan-host reflect` and `fit`, on the loopback address only. Every request
// passes the access check (server/access/request_check.h) before any endpoint runs;
// each endpoint parses its JSON, calls the library and answers JSON, 400 with
// {"error": why} for input the library refuses.
#ifndef TESSAN_SERVER_WORKBENCH_SERVER_H
#define TESSAN_SERVER_WORKBENCH_SERVER_H

#include <memory>
#include <string>

namespace tessan::server {

// A request body larger than this is refused (413): room for a measured file of a few
// hundred thousand points dropped on the page.
inline constexpr size_t kMaxRequestBytes = 16u << 20;

struct ServerSettings {
    int port = 0;            // 0: one the system chooses
    std::string root = ".";  // the folder files are read from and written to
    std::string pluginPath;  // empty: the module that came with the program
    std::string pageFolder;  // the page's files
};

class WorkbenchServer {
public:
    WorkbenchServer();
    ~WorkbenchServer();
    // Loads the plug-in, makes the token and the private folder, binds 127.0.0.1;
    // false with the message.
    bool open(const ServerSettings& settings, std::string* error);
    int port() const;
    // http://127.0.0.1:PORT/?token=...
    std::string address() const;
    // Serves until stop(). [the thread that opened it]
    bool run();
    // [any thread] Ends run(); a running fit is asked to stop.
    void stop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tessan::server

#endif
