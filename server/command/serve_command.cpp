/*
 * Runs the serve command: reads the options, finds the page's folder, opens the server, prints its
 * address and then stays in run until the server stops. StopOnSignal stands beside the server for
 * its whole life and turns SIGINT or SIGTERM into a call of stop. The order matters: signals are
 * blocked before the server opens, and the address is printed only after open has succeeded.
 */
#include "server/command/serve_command.h"

#include <pthread.h>
#include <signal.h>

#include <thread>

#include "cli/commands/command_line.h"
#include "cli/commands/exit_codes.h"
#include "server/command/serve_browser.h"
#include "server/page/page_files.h"
#include "server/workbench_server.h"

namespace tessan::cli {

namespace {

const char kAbout[] =
    "usage: tessan-host serve [--port N] [--no-browser] [--root DIR]\n"
    "\n"
    "Starts the workbench: a page in the browser that loads measured data, builds the\n"
    "sample as a table and as sample-language text, redraws the curve and the SLD profile\n"
    "after every edit, and fits (lm, de, mcmc) with progress and Stop. The server listens\n"
    "on 127.0.0.1 only and prints its address with a random access token; anyone without\n"
    "the token is refused. It reads and writes files only under --root.\n";

const char kFooter[] =
    "Ctrl-C stops the server (and a fit still running).\n"
    "\n"
    "Exit status: 0 stopped; 2 bad usage, or the server could not start.\n"
    "\n"
    "examples:\n"
    "  tessan-host serve\n"
    "  tessan-host serve --root docs/examples --no-browser --port 8765\n";

// Blocks SIGINT and SIGTERM in every thread started after it; one thread waits for them
// and stops the server, or is woken when the server ends by itself.
class StopOnSignal {
public:
    explicit StopOnSignal(server::WorkbenchServer& workbench) {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        // Threads inherit the signal mask of the thread that starts them, so the mask is set
        // before the waiter starts. sigwait also needs its signals blocked, or their default
        // action could end the process.
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        waiter_ = std::thread([this, &workbench] {
            int signal = 0;
            sigwait(&signals_, &signal);
            workbench.stop();
        });
    }
    // When the server ended by itself or never opened, the waiter is still in sigwait; the SIGTERM
    // sent to that thread wakes it. It then calls stop as well, so stop must accept a server that
    // is not running.
    ~StopOnSignal() {
        pthread_kill(waiter_.native_handle(), SIGTERM);
        // The waiter uses signals_ and the workbench, so it has to finish before either is
        // destroyed.
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    // The waiter holds this object's address, so the object must not be copied.
    StopOnSignal(const StopOnSignal&) = delete;
    StopOnSignal& operator=(const StopOnSignal&) = delete;

private:
    sigset_t signals_{}, previous_{};
    std::thread waiter_;
};

}  // namespace

int runServeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::optional<int64_t> port;
    bool noBrowser = false;
    server::ServerSettings settings;
    CommandLine line("serve", kAbout, kFooter);
    line.count("--port", &port, "listen on this port (default: one the system chooses)");
    line.flag("--no-browser", &noBrowser, "print the address only; do not open a browser");
    line.text("--root", &settings.root, "DIR", "the folder files are opened from and saved to (default: the current one)");
    line.text("--plugin", &settings.pluginPath, "PATH", "the plug-in module (default: the one installed or built with this program)");
    if (std::optional<int> status = line.parse(args, out, err)) return *status;
    // An explicit 0 is refused, since 0 stands for "no port given" in the settings below.
    if (port && (*port < 1 || *port > 65535)) return line.misuse(err, "--port must be from 1 to 65535");
    settings.port = static_cast<int>(port.value_or(0));
    std::string error;
    settings.pageFolder = server::defaultPageFolder(&error);
    if (settings.pageFolder.empty()) {
        err << "tessan-host serve: " << error << '\n';
        return kExitUsage;
    }
    server::WorkbenchServer workbench;
    // Declared after the workbench, so it is destroyed first and the waiter never sees a dead
    // server. It comes before open so that threads started there inherit the blocked signals.
    StopOnSignal stopper(workbench);
    if (!workbench.open(settings, &error)) {
        err << "tessan-host serve: " << error << '\n';
        return kExitUsage;
    }
    // The flush matters because run blocks, and the address could otherwise stay in the buffer.
    out << "workbench at " << workbench.address() << "\n(Ctrl-C stops it)" << std::endl;
    // Without a browser the server is still usable, so this failure is only a warning.
    if (!noBrowser && !openInBrowser(workbench.address(), &error))
        err << "warning: " << error << "; open the address above yourself\n";
    if (!workbench.run()) {
        err << "tessan-host serve: the server stopped with an error\n";
        return kExitUsage;
    }
    return kExitSuccess;
}

}  // namespace tessan::cli
