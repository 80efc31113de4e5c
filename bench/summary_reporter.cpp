/*
 * Prints Google Benchmark's usual console report while keeping one time per benchmark, then turns
 * those times into comparison tables. ReportRuns stores each accepted time in nanoseconds under
 * its family and argument string, and printSummary picks its rows from that map by the form of
 * those names, so it has to run after the benchmarks. Renaming a family or an argument can
 * therefore drop its rows without an error. `fastest` is the statistic that benchmarks register as
 * "min", the aggregate name ReportRuns looks for.
 */
#include "summary_reporter.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <regex>

#include "kernels/batch/kernel_path.h"

namespace {

// Benchmarks report in units of their own, so times are brought to one unit before they are
// stored: 2.5 µs becomes 2500.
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
    // The name must start the string or follow a slash, so it can't match the tail of a longer
    // name. In "layers:10/points:200", "points" gives 200, taken from group 2 because group 1 is
    // the separator. `name` enters the pattern unescaped.
    if (!std::regex_search(args, m, std::regex("(^|/)" + name + ":(\\d+)"))) return -1;
    return std::stol(m[2]);
}

// `pattern` must suit three doubles; the result is cut to 63 characters.
std::string format(const char* pattern, double a, double b, double c) {
    char line[64];
    std::snprintf(line, sizeof line, pattern, a, b, c);
    return line;
}

// The model name the kernel reports for the first processor, e.g. "AMD EPYC".
std::string processorName() {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        if (line.rfind("model name", 0) != 0) continue;
        const size_t colon = line.find(':');
        // Skips the colon and the space after it. The length check keeps substr from throwing on a
        // line that ends at the colon.
        if (colon != std::string::npos && colon + 2 <= line.size()) return line.substr(colon + 2);
    }
    return "unknown";
}

}  // namespace

double fastest(const std::vector<double>& values) {
    // min_element on an empty range returns the end iterator, which must not be dereferenced,
    // hence the 0.0.
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred) continue;
        // An unrepeated benchmark is stored from its only run, a repeated one from its "min"
        // aggregate. Single repetitions, means and deviations are passed over, so they can't
        // overwrite that value.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool minimum = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
        if (!single && !minimum) continue;
        nanoseconds_[run.run_name.function_name][run.run_name.args] =
            toNanoseconds(run.GetAdjustedRealTime(), run.time_unit);
    }
}

// Gives 0.0 when no time is stored, which callers must read as "not measured" and not as a
// duration.
double SummaryReporter::nanosecondsOf(const std::string& family, const std::string& args) const {
    const auto times = nanoseconds_.find(family);
    if (times == nanoseconds_.end()) return 0.0;
    const auto time = times->second.find(args);
    return time == times->second.end() ? 0.0 : time->second;
}

void SummaryReporter::printSummary(std::ostream& out) const {
    out << "\nprocessor: " << processorName() << "; the plug-in runs the "
        << tessan::kernelPathName(tessan::activeKernelPath()) << " path\n";
    // Kernels: families "<kernel>/avx512", "<kernel>/avx2" and "<kernel>/scalar", per
    // layer x Q; a path the processor lacks has no times and shows "-".
    const char* const paths[] = {"avx512", "avx2", "scalar"};
    bool header = false;
    for (const auto& [family, byArgs] : nanoseconds_) {
        const std::string suffix = "/scalar";
        // The size test comes first because the subtraction after it would wrap for a shorter
        // name. Only scalar families lead to a row, so each kernel appears once, and one without a
        // scalar time not at all.
        if (family.size() <= suffix.size() || family.compare(family.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string kernel = family.substr(0, family.size() - suffix.size());
        for (const auto& [args, scalarTime] : byArgs) {
            const long layers = argument(args, "layers"), points = argument(args, "points");
            if (layers <= 0 || points <= 0) continue;
            if (!header) {
                out << "\nns per layer x Q, one thread       AVX-512     AVX2   scalar  scalar/fastest\n";
                header = true;
            }
            const double perLayerQ = double(layers) * double(points);
            // Without a slash, find returns npos and adding 1 wraps to 0, which keeps the whole
            // name.
            const std::string name = kernel.substr(kernel.find('/') + 1);  // without the function
            char label[96];
            std::snprintf(label, sizeof label, "%-18s N %3ld P %6ld", name.c_str(), layers, points);
            out << label;
            // Starting from the scalar time keeps the ratio at 1 or above. For 10 layers and 200
            // points, 12000 ns scalar and 2000 ns at best print as 6.00 and 1.00 ns, with 6.0x.
            double fastestTime = scalarTime;
            for (const char* path : paths) {
                const double time = nanosecondsOf(kernel + "/" + path, args);
                if (time <= 0.0) {
                    out << "        -";
                    continue;
                }
                fastestTime = std::min(fastestTime, time);
                char cell[16];
                std::snprintf(cell, sizeof cell, "  %7.2f", time / perLayerQ);
                out << cell;
            }
            char ratio[24];
            std::snprintf(ratio, sizeof ratio, "  %13.1fx\n", scalarTime / fastestTime);
            out << ratio;
        }
    }
    // Repeated blocks: the time per call at each number of copies against the fewest.
    for (const auto& [family, byArgs] : nanoseconds_) {
        // Keyed by number so that the first entry is the fewest copies; as text, "copies:100"
        // would come before "copies:20".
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
            // The partner has the same arguments but for the ending: "layers:10/all_cpus:0" looks
            // for "layers:10/all_cpus:1". Without it there is no speed-up to show and the row is
            // left out.
            const auto all = byArgs.find(args.substr(0, args.size() - one.size()) + "all_cpus:1");
            if (all == byArgs.end()) continue;
            if (!header) {
                out << "\nus per call                                     one thread  all processors  speed-up\n";
                header = true;
            }
            char label[160];
            std::snprintf(label, sizeof label, "%-48s",
                          (family + "/" + args.substr(0, args.size() - one.size() - 1)).c_str());
            // Stored nanoseconds are shown as microseconds, and the speed-up is one thread over
            // all: 800 against 100 gives 8.0x.
            out << label << format("%10.1f  %14.1f  %7.1fx\n", oneThread / 1e3, all->second / 1e3, oneThread / all->second);
        }
    }
}
