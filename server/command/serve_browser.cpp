#include "server/command/serve_browser.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace tessan::cli {

bool openInBrowser(const std::string& address, std::string* error) {
    std::string program = "xdg-open", argument = address;
    std::vector<char*> argv = {program.data(), argument.data(), nullptr};
    // The server blocks SIGINT and SIGTERM in its threads; the browser gets them back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    const int failure = posix_spawnp(&child, "xdg-open", nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failure != 0) {
        *error = "cannot start xdg-open: " + std::string(std::strerror(failure));
        return false;
    }
    // Reaped when it ends, so that no zombie stays while the server runs.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

}  // namespace tessan::cli
