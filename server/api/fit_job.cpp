/*
 * Runs one fit on a background thread and publishes its state to any number of readers. start
 * resets the state and launches run; each progress report and the final result raise version_ and
 * wake waitNewer, after which a reader calls state. mutex_ guards the running flag, version,
 * progress and result, while the stop request is an atomic that run reads at each progress report.
 */
#include "server/api/fit_job.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "cli/commands/fit_command.h"

namespace tessan::server {

using nlohmann::json;

namespace {

// An unset path or a file that cannot be opened gives empty text, so an output the fit did not
// write shows as empty.
std::string fileText(const std::string& path) {
    if (path.empty()) return "";
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `text` with every file named relative to the first of `folders` it lies in.
std::string relativeNames(std::string text, const std::vector<std::string>& folders) {
    // Order counts: with /p/data/ before /p/, /p/data/run.dat becomes run.dat; the other way round
    // it would become data/run.dat.
    for (const std::string& folder : folders) {
        // An empty name is found at every position and erasing it removes nothing, so the inner
        // loop would not end.
        if (folder.empty()) continue;
        for (size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at))
            text.erase(at, folder.size());
    }
    return text;
}

}  // namespace

FitJob::~FitJob() {
    stop();
    if (thread_.joinable()) thread_.join();
}

bool FitJob::start(std::vector<std::string> args, FitFiles files, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (running_) {
        *error = "a fit is running; stop it or wait for its result";
        return false;
    }
    // Assigning over a joinable thread would terminate the process. Joining under mutex_ cannot
    // deadlock: running_ turns false in run's last locked section, so the old thread needs the
    // lock no more.
    if (thread_.joinable()) thread_.join();  // the previous fit, finished
    // An earlier fit's files would otherwise be read as this one's results.
    for (const std::string* path : {&files.report, &files.fittedSample, &files.corner, &files.profileBand})
        if (!path->empty()) std::remove(path->c_str());
    running_ = true;
    stopAsked_ = false;
    progress_ = json::object();
    result_ = nullptr;
    ++version_;
    thread_ = std::thread(&FitJob::run, this, std::move(args), std::move(files));
    changed_.notify_all();
    return true;
}

void FitJob::stop() { stopAsked_ = true; }

json FitJob::state() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return {{"running", running_}, {"version", version_}, {"progress", progress_}, {"result", result_}};
}

uint64_t FitJob::waitNewer(uint64_t seen, std::chrono::milliseconds wait) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Any difference counts, so a reader starting from ~0 gets the current version at once; after
    // a timeout the returned version equals seen.
    changed_.wait_for(lock, wait, [&] { return version_ != seen; });
    return version_;
}

void FitJob::run(std::vector<std::string> args, FitFiles files) {
    std::ostringstream out, messages;
    int exit = 1;
    curves_.fitStarts();
    try {
        exit = cli::runWatchedFit(args, out, messages, [this](const fit::Progress& p) {
            std::lock_guard<std::mutex> lock(mutex_);
            progress_ = {{"stage", p.stage}, {"step", p.step}, {"evaluations", p.evaluations},
                         {"chi2PerPoint", p.bestChi2PerPoint}, {"seconds", p.seconds}};
            ++version_;
            changed_.notify_all();
            return !stopAsked_.load();
        });
    } catch (const std::exception& failure) {
        messages << "tessan-host fit: " << failure.what() << '\n';
    }
    curves_.fitEnded();
    const std::vector<std::string>& shown = files.shownRelative;
    // The files are read before the lock is taken, so state and waitNewer are not held up by the
    // disk.
    json result = {{"exit", exit}, {"output", relativeNames(out.str(), shown)},
                   {"messages", relativeNames(messages.str(), shown)}, {"report", nullptr},
                   {"fittedSample", relativeNames(fileText(files.fittedSample), shown)},
                   {"corner", fileText(files.corner)}, {"profileBand", fileText(files.profileBand)}};
    const std::string report = relativeNames(fileText(files.report), shown);
    if (!report.empty()) {
        // Parsed with exceptions off: text that is not JSON leaves the report null.
        json parsed = json::parse(report, nullptr, false);
        if (!parsed.is_discarded()) result["report"] = std::move(parsed);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = std::move(result);
    running_ = false;
    ++version_;
    changed_.notify_all();
}

}  // namespace tessan::server
