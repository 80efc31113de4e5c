// A table of calls that must fail with a given code, and the rule for `result`:
// NaN for the argument errors, untouched (the fixture starts it at 42) otherwise.
#ifndef TESSAN_TESTS_UNIT_CODE_CASES_H
#define TESSAN_TESTS_UNIT_CODE_CASES_H

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>

#include "standin/standin_host.h"

struct CodeCase {
    const char* what;
    std::function<tessan::standin::CallResult()> call;
    int code;
    bool resultNaN;
};

inline void expectCodes(std::initializer_list<CodeCase> cases) {
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const tessan::standin::CallResult r = c.call();
        EXPECT_EQ(c.code, r.code);
        if (c.resultNaN) {
            EXPECT_TRUE(std::isnan(r.result));
        } else {
            EXPECT_EQ(42.0, r.result);
        }
    }
}

#endif
