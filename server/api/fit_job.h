// The one fit the workbench runs at a time: `tessan-host fit` itself, run on a thread of
// its own with the page's sample and data written to the session's private folder, its
// progress kept for the page's event stream and a stop request turned into the fit's
// "interrupted". A second start while one runs is refused.
#ifndef TESSAN_SERVER_API_FIT_JOB_H
#define TESSAN_SERVER_API_FIT_JOB_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/api/model_curve.h"

namespace tessan::server {

// The files one fit leaves in the private folder, read into its result.
struct FitFiles {
    std::string report, fittedSample, corner, profileBand;
    // Folders (each ending in '/') the page knows files by names relative to: the
    // result's texts name files that way, not by the server's own paths.
    std::vector<std::string> shownRelative;
};

class FitJob {
public:
    // `curves` hands the plug-in over for the time of each fit.
    explicit FitJob(ModelCurves& curves) : curves_(curves) {}
    ~FitJob();  // asks a running fit to stop and waits for it
    FitJob(const FitJob&) = delete;
    FitJob& operator=(const FitJob&) = delete;

    // Starts `tessan-host fit ARGS`; false (a fit is running) when one still runs.
    bool start(std::vector<std::string> args, FitFiles files, std::string* error);
    // [any thread] Asks the running fit to stop with its best point so far.
    void stop();

    // {running, version, progress: {stage, step, evaluations, chi2PerPoint, seconds},
    // result: {exit, output, messages, report, fittedSample, corner, profileBand}}.
    nlohmann::json state() const;
    // Waits at most `wait` for a state newer than `seen`; the newest version.
    uint64_t waitNewer(uint64_t seen, std::chrono::milliseconds wait) const;

private:
    void run(std::vector<std::string> args, FitFiles files);

    ModelCurves& curves_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::thread thread_;
    bool running_ = false;
    uint64_t version_ = 0;
    nlohmann::json progress_, result_;
    std::atomic<bool> stopAsked_{false};
};

}  // namespace tessan::server

#endif
