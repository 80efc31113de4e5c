// How often a running fit writes its progress: a terminal's line is rewritten in place
// up to ten times a second, while a file or pipe, which keeps every line, gets at most
// one a second however fast the steps come.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/commands/fit_progress.h"

namespace {

struct ProgressCase {
    const char* label;
    bool terminal;
    int maxLines;  // steps every 10 ms from 0 to 4 s; the first second is quiet
};

void PrintTo(const ProgressCase& c, std::ostream* out) { *out << c.label; }

const ProgressCase kProgressCases[] = {
    {"fileOneLineASecond", false, 4},
    {"terminalTenTimesASecond", true, 31},
};

class FitProgressPrinter : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(FitProgressPrinter, ShowsAtMostItsRate) {
    const ProgressCase& c = GetParam();
    std::ostringstream err;
    tessan::cli::InterruptRequest interrupt;
    tessan::cli::ProgressPrinter printer(err, c.terminal, interrupt);
    for (int step = 0; step <= 400; ++step) {
        const tessan::fit::Progress progress{"mcmc", step + 1, 32 * step, 1.0, 0.01 * step};
        EXPECT_TRUE(printer(progress));
    }
    printer.finish();
    const std::string text = err.str();
    const char mark = c.terminal ? '\r' : '\n';
    const auto lines = std::count(text.begin(), text.end(), mark);
    EXPECT_LE(lines, c.maxLines) << text;
    EXPECT_GE(lines, 3) << text;
}

INSTANTIATE_TEST_SUITE_P(Table, FitProgressPrinter, ::testing::ValuesIn(kProgressCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
