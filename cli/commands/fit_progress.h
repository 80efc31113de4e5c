// What a running fit shows on standard error, and Ctrl-C as a request to stop.
#ifndef TESSAN_CLI_COMMANDS_FIT_PROGRESS_H
#define TESSAN_CLI_COMMANDS_FIT_PROGRESS_H

#include <csignal>
#include <memory>
#include <ostream>

#include "fit/methods/progress.h"

namespace tessan::cli {

// While it lives, SIGINT (Ctrl-C) does not end the program but raises a flag that the
// progress callback turns into a request to stop. The previous handler comes back when
// it dies. [main thread; one at a time]
class InterruptRequest {
public:
    InterruptRequest();
    ~InterruptRequest();
    InterruptRequest(const InterruptRequest&) = delete;
    InterruptRequest& operator=(const InterruptRequest&) = delete;
    bool raised() const;

private:
    struct sigaction previous_ {};
};

// Prints progress from the first step after a second of fitting: updated in place on
// a terminal (at most ten times a second), at most one line a second otherwise. Asks to stop
// once the interrupt is raised.
class ProgressPrinter {
public:
    ProgressPrinter(std::ostream& err, bool terminal, const InterruptRequest& interrupt);
    bool operator()(const fit::Progress& progress);
    // Ends the line in place, if one was printed.
    void finish();

private:
    std::ostream& err_;
    bool terminal_;
    const InterruptRequest& interrupt_;
    bool printed_ = false;
    double lastShown_ = -1.0;
};

// The progress callback of one fit: the caller's when it gives one (a server streaming
// progress to a page, stopping on its own request), else Ctrl-C and the printer on `err`.
class FitWatch {
public:
    FitWatch(std::ostream& err, const fit::ProgressCallback& given);
    const fit::ProgressCallback& callback() const { return callback_; }
    // Ends the printer's line, if it printed one.
    void finish();

private:
    std::unique_ptr<InterruptRequest> interrupt_;
    std::unique_ptr<ProgressPrinter> printer_;
    fit::ProgressCallback callback_;
};

}  // namespace tessan::cli

#endif
