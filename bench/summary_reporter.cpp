#include "summary_reporter.h"

#include <algorithm>
#include <cstdio>
#include <regex>

namespace {

double toNanoseconds(double time, benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return time;
        case benchmark::kMicrosecond: return time * 1e3;
        case benchmark::kMillisecond: return time * 1e6;
        case benchmark::kSecond: return time * 1e9;
    }
    return time;
}

// The value of "name:<integer>" in a benchmark's argument string, or -1.
long argument(const std::string& args, const std::string& name) {
    std::smatch m;
    if (!std::regex_search(args, m, std::regex("(^|/)" + name + ":(\\d+)"))) return -1;
    return std::stol(m[2]);
}

std::string format(const char* pattern, double a, double b, double c) {
    char line[64];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

}  // namespace

double fastest(const std::vector<double>& values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
        if (!single && !minimum) continue;
        nanoseconds_[run.run_name.function_name][run.run_name.args] =
            toNanoseconds(run.GetAdjustedRealTime(), run.time_unit);
    }
}

void SummaryReporter::printSummary(std::ostream& out) const {
    // Kernels: families "<kernel>/vector" and "<kernel>/scalar", per layer x Q.
    bool header = false;
    for (const auto& [family, byArgs] : nanoseconds_) {
        const std::string suffix = "/vector";
        if (family.size() <= suffix.size() || family.compare(family.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string kernel = family.substr(0, family.size() - suffix.size());
        const auto scalar = nanoseconds_.find(kernel + "/scalar");
        if (scalar == nanoseconds_.end()) continue;
        for (const auto& [args, vectorTime] : byArgs) {
            const auto scalarTime = scalar->second.find(args);
            const long layers = argument(args, "layers"), points = argument(args, "points");
            if (scalarTime == scalar->second.end() || layers <= 0 || points <= 0) continue;
            if (!header) {
                out << "\nns per layer x Q, one thread       vector   scalar  scalar/vector\n";
                header = true;
            }
            const double perLayerQ = double(layers) * double(points);
            const std::string name = kernel.substr(kernel.find('/') + 1);  // without the function
            char label[96];
            std::snprintf(label, sizeof label, "%-18s N %3ld P %6ld", name.c_str(), layers, points);
            out << label << format("  %7.2f  %7.2f  %6.1fx\n", vectorTime / perLayerQ,
                                   scalarTime->second / perLayerQ, scalarTime->second / vectorTime);
        }
    }
    // Repeated blocks: the time per call at each number of copies against the fewest.
    for (const auto& [family, byArgs] : nanoseconds_) {
        std::map<long, double> byCopies;
        for (const auto& [args, time] : byArgs) {
            const long copies = argument(args, "copies");
            if (copies > 0) byCopies[copies] = time;
        }
        if (byCopies.empty()) continue;
        out << "\nms per call, block of R copies, one thread: " << family << "\n";
        const double fewest = byCopies.begin()->second;
        for (const auto& [copies, time] : byCopies) {
            char line[96];
            std::snprintf(line, sizeof line, "  R %6ld  %9.3f ms  %5.2fx R = %ld\n", copies, time / 1e6,
                          time / fewest, byCopies.begin()->first);
            out << line;
        }
    }
    // Calls through the host: arguments ending in all_cpus:0 against all_cpus:1.
    header = false;
    for (const auto& [family, byArgs] : nanoseconds_) {
        for (const auto& [args, oneThread] : byArgs) {
            const std::string one = "all_cpus:0";
            if (args.size() < one.size() || args.compare(args.size() - one.size(), one.size(), one) != 0) continue;
            const auto all = byArgs.find(args.substr(0, args.size() - one.size()) + "all_cpus:1");
            if (all == byArgs.end()) continue;
            if (!header) {
                out << "\nus per call                                     one thread  all processors  speed-up\n";
                header = true;
            }
            char label[160];
            std::snprintf(label, sizeof label, "%-48s",
                          (family + "/" + args.substr(0, args.size() - one.size() - 1)).c_str());
            out << label << format("%10.1f  %14.1f  %7.1fx\n", oneThread / 1e3, all->second / 1e3, oneThread / all->second);
        }
    }
}
