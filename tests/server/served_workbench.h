// `tessan-host serve --no-browser` run as a user runs it, on a folder of the test's own,
// and an HTTP client on loopback that speaks to it with or without its token.
#ifndef TESSAN_TESTS_SERVER_SERVED_WORKBENCH_H
#define TESSAN_TESTS_SERVER_SERVED_WORKBENCH_H

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <httplib.h>

extern char** environ;

class ServedWorkbench {
public:
    // Starts the program on `root`; address() is empty when it did not print one.
    explicit ServedWorkbench(const std::string& root) {
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words = {TESSAN_HOST_PROGRAM, "serve", "--no-browser", "--root", root};
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid_, TESSAN_HOST_PROGRAM, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (failed != 0) {
            pid_ = 0;
            close(out[0]);
            return;
        }
        // The first line: "workbench at http://127.0.0.1:PORT/?token=TOKEN".
        std::string line;
        char c = 0;
        while (read(out[0], &c, 1) == 1 && c != '\n') line.push_back(c);
        output_ = fdopen(out[0], "r");
        const size_t at = line.find("http://");
        if (at == std::string::npos) return;
        address_ = line.substr(at);
        const size_t colon = address_.find(':', 7), slash = address_.find('/', colon);
        port_ = std::stoi(address_.substr(colon + 1, slash - colon - 1));
        token_ = address_.substr(address_.find("token=") + 6);
    }
    ~ServedWorkbench() {
        stop();
        if (output_) fclose(output_);
    }
    // Ends the server as Ctrl-C would; its exit status (0 for a clean end; a sanitizer's
    // finding makes it another), or -1 when it was not running.
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ServedWorkbench(const ServedWorkbench&) = delete;
    ServedWorkbench& operator=(const ServedWorkbench&) = delete;

    const std::string& address() const { return address_; }
    const std::string& token() const { return token_; }
    int port() const { return port_; }
    pid_t pid() const { return pid_; }

    // A client on 127.0.0.1:PORT; with the token's cookie unless `cookie` is false.
    std::unique_ptr<httplib::Client> client(bool cookie = true) const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", port_);
        c->set_read_timeout(60, 0);
        if (cookie) c->set_default_headers({{"Cookie", "tessan_token=" + token_}});
        return c;
    }

private:
    pid_t pid_ = 0;
    FILE* output_ = nullptr;
    std::string address_, token_;
    int port_ = 0;
};

#endif
