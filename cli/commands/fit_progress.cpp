/*
 * Reports a running fit on a stream and lets Ctrl-C stop it early. The signal handler only sets a
 * flag; the printer, reached through the fit's callback, reads the flag and returns false to ask
 * for a stop. A callback given by the caller replaces both, and SIGINT is then left alone.
 */
#include "cli/commands/fit_progress.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace tessan::cli {

namespace {

// volatile sig_atomic_t may be written from a signal handler. The flag is shared by the whole
// process, so each new InterruptRequest clears it.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void raiseInterrupt(int) { interrupted = 1; }

// A fit shorter than this shows no progress.
constexpr double kQuietSeconds = 1.0;

}  // namespace

InterruptRequest::InterruptRequest() {
    interrupted = 0;
    struct sigaction action {};
    action.sa_handler = raiseInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previous_);
}

InterruptRequest::~InterruptRequest() { sigaction(SIGINT, &previous_, nullptr); }

bool InterruptRequest::raised() const { return interrupted != 0; }

ProgressPrinter::ProgressPrinter(std::ostream& err, bool terminal,
                                 const InterruptRequest& interrupt)
    : err_(err), terminal_(terminal), interrupt_(interrupt) {}

bool ProgressPrinter::operator()(const fit::Progress& progress) {
    // Tested before the quiet second, so Ctrl-C also stops a fit that has shown nothing yet.
    if (interrupt_.raised()) return false;
    if (progress.seconds < kQuietSeconds) return true;
    // A log file or pipe keeps every line, so it gets one a second; a terminal line is
    // rewritten in place and may change ten times as often.
    if (progress.seconds - lastShown_ < (terminal_ ? 0.1 : 1.0)) return true;
    lastShown_ = progress.seconds;
    const std::string stage = progress.stage;
    const char* unit = stage == "de"       ? "generation"
                       : stage == "mcmc"   ? "step"
                       : stage == "global" ? "step"
                                           : "iteration";
    char line[160];
    std::snprintf(line, sizeof line, "%s %s %d  chi^2/point %.6g  %lld evaluations  %.1f s",
                  progress.stage, unit, progress.step,
                  progress.bestChi2PerPoint, static_cast<long long>(progress.evaluations),
                  progress.seconds);
    // On a terminal \r goes back to the start of the line, and \033[K erases what a longer earlier
    // line left behind.
    err_ << (terminal_ ? "\r" : "") << line << (terminal_ ? "\033[K" : "\n") << std::flush;
    printed_ = true;
    return true;
}

void ProgressPrinter::finish() {
    if (printed_ && terminal_) err_ << '\n';
    if (interrupt_.raised()) err_ << "interrupted: writing the best result so far\n";
}

FitWatch::FitWatch(std::ostream& err, const fit::ProgressCallback& given) {
    if (given) {
        callback_ = given;
        return;
    }
    interrupt_ = std::make_unique<InterruptRequest>();
    // isatty asks about standard error's descriptor, which says nothing about another stream,
    // hence the address comparison.
    printer_ = std::make_unique<ProgressPrinter>(err, &err == &std::cerr && isatty(STDERR_FILENO) != 0,
                                                 *interrupt_);
    // The callback holds a bare pointer, so it must not be called after this FitWatch is gone.
    callback_ = [printer = printer_.get()](const fit::Progress& p) { return (*printer)(p); };
}

void FitWatch::finish() {
    if (printer_) printer_->finish();
}

}  // namespace tessan::cli
